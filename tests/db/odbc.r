Tovra [Title: "odbc scheme through unixODBC and the SQLite driver on a temporary database"]
driver: "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
if not exists? to-tovra-file driver [quit/return 77]
home: get-env "HOME"
file: join home "/t.db"
; A data source of our own: the driver manager reads only these files.
write to-tovra-file join home "/odbcinst.ini" rejoin ["[SQLite3]^/Driver = " driver "^/"]
write to-tovra-file join home "/odbc.ini" rejoin ["[testdb]^/Driver = SQLite3^/Database = " file "^/"]
set-env "ODBCSYSINI" home
set-env "ODBCINI" join home "/odbc.ini"
arg2-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e reduce [e/id e/arg1 e/arg2]] ['ok]]

db: open make port! [scheme: 'odbc target: rejoin ["DRIVER=SQLite3;Database=" file]]
s: first db
print [same? s/sub-port db length? db/sub-port]             ;== true 1
insert s {create table t (i integer, d double, s varchar(10), b blob, dt timestamp, dd date, tm time, n numeric, txt text, bt bit, big bigint)}

; ---- values in, each column type out, nothing cut ----
; A varchar of 10 holds what SQLite is given: the described size is no
; limit on what is read.  Long text and binaries come whole.
long: head insert/dup copy "" "0123456789" 3000
blob: to-binary long
insert s ["insert into t values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    1 -2.5e-300 {it's "q" ?^-\} #{00FF27} 3-Feb-2001/4:05:06 3-Feb-2001 4:05:06 12.5 "" true 1234567]
insert s ["insert into t (i, s, b, txt) values (?, ?, ?, ?)" 2 next "xlonger than ten" next #{0102} long]
insert s ["insert into t (i, b) values (?, ?)" 3 blob]
insert s ["insert into t (i) values (?)" 4]
insert s "select * from t order by i"
row: pick s 1
types: copy [] foreach v row [append types type? :v] print types
;== integer decimal string binary date date time decimal string logic integer
print mold row
;== [1 -2.5E-300 {it's "q" ?^-\} #{00FF27} 3-Feb-2001/4:05:06 3-Feb-2001 4:05:06 12.5 "" true 1234567]
row: first s
print mold reduce [row/1 row/3 row/4 length? row/9 equal? row/9 long]  ;== [2 "longer than ten" #{02} 30000 true]
row: first s
print [row/1 equal? row/4 blob]                             ;== 3 true
; NULL in every kind of column, long ones too, is none.
print mold first s                                          ;== [4 none none none none none none none none none none]
print none? pick s 1                                        ;== true
; A used-up result answers none to `first` as well: no past-end.
print mold reduce [first s pick s 1 first s]                ;== [none none none]

; ---- placeholders: the driver's, a "?" in a literal is none ----
run-table "placeholders" [
    [insert s ["select '?', ?" 5] copy s] [["?" 5]]
    ; A parameter with no value left stays unbound: the driver says so.
    [insert s ["select ?, ?" 1] copy s] [error script/bad-bad]
    [insert s ["select ? || 'x'" next "abc"] copy s] [["bcx"]]
    [insert s ["select ?" none] copy s] [[none]]
]
;== placeholders 4 cases

; ---- result ports ----
insert s "create table five (n integer)"
insert s "insert into five values (1), (2), (3), (4), (5)"
insert s "select n from five order by n"
print mold copy/part s 2                                    ;== [[1] [2]]
print s/state/fpos                                          ;== 2
print mold copy s                                           ;== [[3] [4] [5]]
print s/state/fpos                                          ;== 5
print mold copy s                                           ;== []
print none? copy/part s 3                                   ;== true
insert s "select n from five where n > 10"
print mold copy s                                           ;== []

; ---- rows per fetch: 250 rows whole whatever `rows` says ----
; The text outgrows its declared size, NULLs and doubles with exponents sit
; among the rows; each row is checked against the one computed here.
insert s "create table w (n integer, v varchar(8), d double)"
insert s {insert into w with recursive c(x) as (select 1 union all select x + 1 from c where x < 250)
    select x, case when x % 7 = 0 then null else substr('abcdefghijklmnopqrstuvwxyz', 1, x % 27) || substr(hex(zeroblob(x * 20)), 1, x * 40) end,
    case when x % 11 = 0 then null else x * 1.5e-300 end from c}
expected: func [x] [reduce [x
    either x // 7 = 0 [none] [append copy/part "abcdefghijklmnopqrstuvwxyz" x // 27 head insert/dup copy "" "0" x * 40]
    either x // 11 = 0 [none] [x * 1.5e-300]]]
check-rows: func [rows-per /local all bad] [
    s/locals/rows: rows-per
    insert s "select n, v, d from w order by n"
    all: copy s  bad: 0
    repeat x 250 [if not equal? all/:x expected x [bad: bad + 1]]
    reduce [rows-per length? all bad s/state/fpos]
]
foreach r [1 3 100 0 "x"] [print mold check-rows r]
;== [1 250 0 250]
;== [3 250 0 250]
;== [100 250 0 250]
;== [0 250 0 250]
;== ["x" 250 0 250]
s/locals/rows: 3
insert s "select n, d from w order by n"
print mold copy/part s 4                                    ;== [[1 1.5E-300] [2 3E-300] [3 4.5E-300] [4 6E-300]]
print mold first s                                          ;== [5 7.5E-300]
print length? copy s                                        ;== 245
print mold reduce [first s copy/part s 2 copy s]            ;== [none none []]
insert s "drop table w"

; ---- catalog: patterns go to the driver as they are, quotes and all ----
insert s {create table "odd'name" ("we'ird" integer)}
insert s [tables "odd'%"]
print mold copy s                                           ;== [[none none "odd'name" "TABLE" none]]
insert s [columns "odd'name"]
print pick first copy s 4                                   ;== we'ird
insert s ['tables none none "TABLE"]
print length? copy s                                        ;== 3

; ---- errors ----
print mold arg2-of [insert s "select * from nosuch"]        ;== [bad-bad "ODBC" "[SQLite]no such table: nosuch (1)"]
print error-of [insert s 5]                                 ;== script/invalid-arg
print error-of [insert db "select 1"]                       ;== script/invalid-arg
print error-of [copy db]                                    ;== access/not-open

; ---- transactions and settings ----
print mold arg2-of [insert db [commit]]                     ;== [bad-bad "ODBC" "Cannot use transactions on this port"]
db/locals/auto-commit: false
update db
insert s "insert into five values (6)"
insert db [rollback]
insert s "select count(*) from five"
print mold copy s                                           ;== [[5]]
insert s "insert into five values (7)"
insert db [commit]
insert s "select max(n) from five"
print mold copy s                                           ;== [[7]]
db/locals/auto-commit: 1
print mold arg2-of [update db]                              ;== [bad-bad "ODBC" "auto-commit must be of type: logic!"]
db/locals/auto-commit: true
db/locals/access: "read"
print mold arg2-of [update db]                              ;== [bad-bad "ODBC" "access must be of type: word!"]
db/locals/access: 'write
update db
query db
print db/status                                             ;== true

; ---- closing ----
s2: first db
close s2
print length? db/sub-port                                   ;== 1
; A closed statement port opens again on its database port.
open s2
insert s2 "select 7"
print [mold copy s2 length? db/sub-port]                    ;== [[7]] 2
close s2
close db
print [length? db/sub-port none? db/port-id none? s/port-id]  ;== 0 true true
query db
print db/status                                             ;== false
print error-of [insert s "select 1"]                        ;== access/not-open
print error-of [first db]                                   ;== access/not-open

; ---- a data source by name, and one that is not there ----
db: open odbc://testdb
s: first db
insert s "select count(*) from five"
print mold copy s                                           ;== [[6]]
close db
print mold arg2-of [first db]                               ;== [not-open "Database" "testdb"]
print mold arg2-of [open odbc://nosuch]
;== [bad-bad "ODBC" {[unixODBC][Driver Manager]Data source name not found and no default driver specified}]
print mold arg2-of [open make port! [scheme: 'odbc host: ""]]  ;== [bad-bad "ODBC" "Bad data source specification"]
print error-of [open make port! [scheme: 'odbc]]            ;== access/socket-open
