Tovra [Title: "mysql scheme against a MariaDB server on loopback"]
;; timeout: 120
dir: join get-env "HOME" "/mariadb"
code: call/wait/shell rejoin ["sh " to-local-file join system/script/path %mariadb_peer.sh " " dir]
if code = 77 [quit/return 77]
if code <> 0 [print "peer did not start" quit/return 1]
port-number: to-integer trim read to-tovra-file join dir "/port"
stop-peer: does [call/wait/shell rejoin ["kill $(cat " dir "/pid)"]]
arg2-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e reduce [e/id e/arg1 e/arg2]] ['ok]]
url: func [user pass] [to-url rejoin ["mysql://" user ":" pass "@127.0.0.1:" port-number "/tovratest"]]

db: open url "tovra" "secret"
s: first db
print same? s/sub-port db                                   ;== true
print [length? db/sub-port s/port-id = port-number]         ;== 1 true
insert s {create table t (i int, d double, s varchar(300), b blob, dt datetime, dd date, tm time, n decimal(10,2), big bigint, yr year, ts timestamp null, f float, txt text)}

; ---- values in, each column type out ----
; Quotes, backslashes, NUL, line ends, ^Z and a "?" travel inside the
; string; a binary goes as its bytes; the string is sent from its index.
tricky: {it's "q" \ ? -- /* x */ ^/^M^-^@^(1A)end}
long: head insert/dup copy "" "ab" 150
insert s ["insert into t values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    1 2.5e300 tricky #{00FF275C0A} 3-Feb-2001/4:05:06 3-Feb-2001 4:05:06 12.5 12345678901 2024 none 0.5 ""]
insert s ["insert into t (i, s, b, txt, ts) values (?, ?, ?, ?, ?)" 2 next "xyz" next #{010203} long 4-May-2010/6:07:08]
insert s ["insert into t (i) values (?)" 3]
insert s "select * from t order by i"
row: pick s 1
print equal? row/3 tricky                                   ;== true
types: copy [] foreach v row [append types type? :v] print types
;== integer decimal string binary date date time decimal decimal integer none decimal string
print mold reduce [row/1 row/2 row/4 row/5 row/6 row/7 row/8 row/9 row/10 row/12 row/13]
;== [1 2.5E+300 #{00FF275C0A} 3-Feb-2001/4:05:06 3-Feb-2001 4:05:06 12.5 12345678901.0 2024 0.5 ""]
row: first s
print mold reduce [row/1 row/3 row/4 equal? row/13 long row/11]   ;== [2 "yz" #{0203} true 4-May-2010/6:07:08]
; NULLs in every kind of column are none, and the columns after them are
; read in their places.
print mold copy s                                           ;== [[3 none none none none none none none none none none none none]]
print none? copy s                                          ;== true

; ---- placeholders ----
; A "?" inside a quoted literal or a comment is not a placeholder; extra
; values are ignored, missing ones leave the "?" for the server.
run-table "placeholders" [
    [insert s ["select '?', ?, `i` from t where i = ?" 5 1] copy s] [["?" "5" 1]]
    [insert s ["select 'it''s ?', ? -- ?^/" none] copy s] [["it's ?" none]]
    [insert s ["select 'a\'?', ?" "b"] copy s] [["a'?" "b"]]
    [insert s ["select ?, ?" 1] copy s] [error script/bad-bad]
    [insert s ["select ? * 2" 7 8 9] copy s] [[14.0]]
    [insert s [join "select " "?" 1 + 1] copy s] [["2"]]
]
;== placeholders 6 cases
; Values as the server reads them back.
run-table "literals" [
    [insert s ["select cast(? as datetime(6))" 3-Feb-2001/4:05:06.5] copy s] [[3-Feb-2001/4:05:06.5]]
    [insert s ["select cast(? as time)" -1:30] copy s] [[-1:30]]
    [insert s ["select ? + 0" $12.34] copy s] [[12.34]]
    [insert s ["select ? + 0, ? + 0" true false] copy s] [[1.0 0.0]]
    [insert s ["select cast(? as date)" 29-Feb-2000] copy s] [[29-Feb-2000]]
    [insert s ["select ?" [a "b" 1]] copy s] [[{[a "b" 1]}]]
    [insert s ["select length(?)" #{00}] copy s] [[1]]
]
;== literals 7 cases

; A server that takes backslashes as plain characters says so, and
; literals are then written its way.
insert s "set sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"
insert s ["select ?" tricky]
print equal? tricky first first copy s                      ;== true
insert s "set sql_mode = replace(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')"
insert s ["select ?" tricky]
print equal? tricky first first copy s                      ;== true

; ---- templates read as the server reads them ----
; Every comment and quote form, each with a value that would run as SQL
; were it put where the server does not see a placeholder: the value is
; data, or the template is refused; never the current user.
sql-of: func [template value /local e] [
    either error? set/any 'e try [insert s reduce [template value] copy s] [e: disarm e e/arg2] [e]
]
inj: { union select current_user() #}
nl-inj: "^/union select current_user() #"
quote-inj: {' union select current_user() #}
refused: func [why] [join "Cannot place values in this SQL text: " why]
run-table "comments and quotes" compose [
    [sql-of "select 1--'^/, ?, 'x'" inj] (refused "unclosed quote")
    [sql-of "select 2--1, ?" inj] [[3 " union select current_user() #"]]
    [sql-of "select 1 -- it's^/, ?" inj] [[1 " union select current_user() #"]]
    [sql-of "select 1 --^-it's^/, ?" inj] [[1 " union select current_user() #"]]
    [sql-of "select 1 --^(01)it's^/, ?" inj] [[1 " union select current_user() #"]]
    [sql-of "select 1 --^(7F)it's^/, ?" inj] [[1 " union select current_user() #"]]
    [sql-of "select 1 --^(C2)^(A0)it's^/, ?" inj] (refused "double dash before a byte above 127")
    [sql-of "select 1 # it's ?^/, ?" inj] [[1 " union select current_user() #"]]
    [sql-of "select 1 # ?" nl-inj] [[1]]
    [sql-of "select /* it's ? */ ?" quote-inj] [["' union select current_user() #"]]
    [sql-of "select ? /* it's" quote-inj] (refused "unclosed comment")
    [sql-of "select 1 /*! , '*/, ?, ' */" quote-inj] (refused "comment the server runs")
    [sql-of "select 1 /*M! , '*/, ?, ' */" quote-inj] (refused "comment the server runs")
    [sql-of "select 1 /*+ '*/, ?, ' */" quote-inj] (refused "comment the server runs")
    [sql-of "select 'it''s ?', ?" quote-inj] [["it's ?" "' union select current_user() #"]]
    [sql-of "select 'a\'?', ?" quote-inj] [["a'?" "' union select current_user() #"]]
    [sql-of "select 'a\', ?, '?'" quote-inj] (refused "unclosed quote")
    [sql-of {select "it""s ?", ?} quote-inj] [[{it"s ?} "' union select current_user() #"]]
    [sql-of {select "a\", ?, "?"} quote-inj] (refused "backslash in double quotes")
    [sql-of "select ? as `it's ?`" quote-inj] [["' union select current_user() #"]]
    [sql-of "select 1 as `a\`, ?" quote-inj] [[1 "' union select current_user() #"]]
    [sql-of "select ?, 'a^@b'" quote-inj] (refused "zero byte")
]
;== comments and quotes 22 cases
; Without backslash escapes: "#" still starts a comment, a backslash ends
; nothing, and double quotes read the same either way.
insert s "set sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"
run-table "without backslash escapes" compose [
    [sql-of "select 1 # ?" nl-inj] [[1]]
    [sql-of "select 1 # it's^/, ?" quote-inj] [[1 "' union select current_user() #"]]
    [sql-of "select 'a\', ?, '?'" quote-inj] [["a\" "' union select current_user() #" "?"]]
    [sql-of "select 'a\'?', ?" quote-inj] (refused "unclosed quote")
    [sql-of {select "a\", ?, "?"} quote-inj] [["a\" "' union select current_user() #" "?"]]
]
;== without backslash escapes 5 cases
insert s "set sql_mode = replace(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')"
; Double quotes that name columns read a backslash as a plain character:
; a template that depends on it is refused.
insert s "set sql_mode = concat(@@sql_mode, ',ANSI_QUOTES')"
print sql-of {select 1 as "a\", ? as "b"} quote-inj        ;== Cannot place values in this SQL text: backslash in double quotes
insert s "set sql_mode = replace(@@sql_mode, 'ANSI_QUOTES', '')"

; ---- result ports: pick, first, copy/part, draining ----
insert s "create table five (n int)"
insert s "insert into five values (1), (2), (3), (4), (5)"
print none? copy s                                          ;== true
insert s "select n from five order by n"
print mold copy/part s 2                                    ;== [[1] [2]]
print mold copy s                                           ;== [[3] [4] [5]]
print none? copy s                                          ;== true
insert s "select n from five order by n"
print mold pick s 1                                         ;== [1]
; A new query drains what the last one left unread.
insert s "select count(*) from five"
print mold copy s                                           ;== [[5]]
; A used-up result answers none to `first` as well: no past-end.
print mold reduce [first s pick s 1]                        ;== [none none]

; ---- catalog shortcuts, names quoted ----
insert s "create table `odd``name` (`we'ird` int, other int)"
insert s [tables "odd%"]
print mold copy s                                           ;== [["odd`name"]]
insert s [columns "odd`name" "we'%"]
print mold first first copy s                               ;== "we'ird"
insert s ['tables]
print length? copy s                                        ;== 3

; ---- errors ----
print mold arg2-of [insert s "select * from nosuch"]       ;== [bad-bad "MySQL" "Table 'tovratest.nosuch' doesn't exist"]
print mold arg2-of [open url "tovra" "wrong"]            ;== ok
print mold arg2-of [first open url "tovra" "wrong"]
;== [bad-bad "MySQL" {Access denied for user 'tovra'@'127.0.0.1' (using password: YES)}]
print error-of [insert s 5]                                 ;== script/invalid-arg
print error-of [copy db]                                    ;== access/not-open
print error-of [update db]                                  ;== script/bad-port-action
; The pre-4.1 scramble, for an account that asks for it.
old: open url "tovraold" "secret"
o: first old
insert o "select current_user()"
print mold copy o                                           ;== [["tovraold@%"]]
close old
print error-of [insert o "select 1"]                        ;== access/not-open

; A connection the server kills is reported, not waited on.
k: first db
insert k "select connection_id()"
id: first first copy k
insert s ["kill ?" id]
print mold arg2-of [insert k "select 1"]                    ;== [bad-bad "MySQL" "Connection lost"]

; A reply that does not come in time breaks the exchange off: the
; connection is closed, and reported lost at its next use.
t: first db
t/locals/sub-port/timeout: 1
print error-of [insert t "select sleep(3)"]                 ;== access/timeout
print mold arg2-of [insert t "select 1"]                    ;== [bad-bad "MySQL" "Connection lost"]
close t

; ---- closing ----
close k
print length? db/sub-port                                   ;== 1
; A closed statement port connects again.
open k
insert k "select 7"
print [mold copy k length? db/sub-port]                     ;== [[7]] 2
close db
print [length? db/sub-port none? db/port-id none? s/port-id]  ;== 0 true true
print error-of [insert s "select 1"]                        ;== access/not-open
print error-of [first db]                                   ;== access/not-open
db: open db
print db/port-id = port-number                              ;== true
s: first db
insert s "select count(*) from five"
print mold copy s                                           ;== [[5]]
close db
stop-peer
