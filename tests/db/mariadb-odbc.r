Tovra [Title: "odbc scheme against a MariaDB server through its ODBC driver"]
;; timeout: 120
driver: "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so"
if not exists? to-tovra-file driver [quit/return 77]
dir: join get-env "HOME" "/mariadb"
code: call/wait/shell rejoin ["sh " to-local-file join system/script/path %mariadb_peer.sh " " dir]
if code = 77 [quit/return 77]
if code <> 0 [print "peer did not start" quit/return 1]
port-number: to-integer trim read to-tovra-file join dir "/port"
arg2-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e reduce [e/id e/arg1 e/arg2]] ['ok]]

db: open make port! [scheme: 'odbc target: rejoin [
    "DRIVER=" driver ";SERVER=127.0.0.1;PORT=" port-number ";UID=tovra;PWD=secret;DATABASE=tovratest"]]
s: first db
insert s {create table m (i int, d double, s varchar(300), b blob, dt datetime, dd date, tm time, n decimal(10,2), big bigint, txt longtext, bt bit)}
tricky: {it's "q" \ ? -- ^-^@end}
long: head insert/dup copy "" "0123456789" 5000
insert s ["insert into m values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    1 2.5e300 tricky #{00FF275C0A} 3-Feb-2001/4:05:06 3-Feb-2001 4:05:06 12.5 1234567 long true]
insert s ["insert into m (i, s, txt, bt) values (?, ?, ?, ?)" 2 next "xyz" "" false]
insert s ["insert into m (i) values (?)" 3]
insert s "select * from m order by i"
row: first s
types: copy [] foreach v row [append types type? :v] print types
;== integer decimal string binary date date time decimal integer string logic
print equal? row/3 tricky                                   ;== true
print mold reduce [row/1 row/2 row/4 row/5 row/6 row/7 row/8 row/9 length? row/10 row/11]
;== [1 2.5E+300 #{00FF275C0A} 3-Feb-2001/4:05:06 3-Feb-2001 4:05:06 12.5 1234567 50000 true]
print mold first s                                          ;== [2 none "yz" none none none none none none "" false]
print mold first s                                          ;== [3 none none none none none none none none none none]
print mold copy s                                           ;== []
run-table "placeholders" [
    [insert s ["select '?', ?" 5] copy s] [["?" 5]]
    [insert s ["select 'a\'?', ?" "b"] copy s] [["a'?" "b"]]
]
;== placeholders 2 cases

; ---- rows per fetch: 250 rows come whole in blocks of any size ----
; Text up to its column's size, NULLs and doubles with exponents sit among
; the rows (read in blocks); a column too long for any buffer makes the
; same rows come one at a time, whole.  Each row is checked against the
; one computed here.
insert s {create table w (n int, v varchar(300), d double, c char(3), h varchar(20000))}
huge: head insert/dup copy "" "abcdefghij" 1000
insert s {insert into w with recursive c(x) as (select 1 union all select x + 1 from c where x < 250)
    select x, case when x mod 7 = 0 then null else concat(left('abcdefghijklmnopqrstuvwxyz', x mod 27), repeat('xyz', x mod 92)) end,
    case when x mod 11 = 0 then null else x * 1.5e-300 end, if(x mod 13 = 0, null, 'ab'),
    if(x mod 50 = 1, repeat('abcdefghij', 1000), null) from c}
expected: func [x huge? /local r] [
    r: reduce [x
        either x // 7 = 0 [none] [append copy/part "abcdefghijklmnopqrstuvwxyz" x // 27 head insert/dup copy "" "xyz" x // 92]
        either x // 11 = 0 [none] [x * 1.5e-300]  either x // 13 = 0 [none] ["ab"]]
    if huge? [append r either x // 50 = 1 [huge] [none]]
    r
]
check-rows: func [rows-per sql huge? /local all bad] [
    s/locals/rows: rows-per
    insert s sql
    all: copy s  bad: 0
    repeat x 250 [if not equal? all/:x expected x huge? [bad: bad + 1]]
    reduce [rows-per length? all bad s/state/fpos]
]
foreach r [1 3 100 250 1000] [print mold check-rows r "select n, v, d, c from w order by n" false]
;== [1 250 0 250]
;== [3 250 0 250]
;== [100 250 0 250]
;== [250 250 0 250]
;== [1000 250 0 250]
foreach r [3 100] [print mold check-rows r "select n, v, d, c, h from w order by n" true]
;== [3 250 0 250]
;== [100 250 0 250]
s/locals/rows: 3
insert s "select n, d from w order by n"
print mold copy/part s 4                                    ;== [[1 1.5E-300] [2 3E-300] [3 4.5E-300] [4 6E-300]]
print mold first s                                          ;== [5 7.5E-300]
print length? copy s                                        ;== 245
print mold reduce [first s copy/part s 2 copy s]            ;== [none none []]

; Fixed-size values (bits above all) read the same in blocks and a row at
; a time, whatever the driver leaves in their length indicators.
insert s {create table f (b bit, t tinyint, d double, dd date, ts timestamp null, x longtext)}
insert s {insert into f values (1, -5, 2.5, '2001-02-03', '2001-02-03 04:05:06', 'a'),
    (0, 127, -1e-300, '1999-12-31', '2000-01-01 00:00:00', 'b'), (1, 0, 0, null, null, null),
    (null, -100, null, null, null, null)}
foreach [r cols] [1 "b, t, d, dd, ts" 3 "b, t, d, dd, ts" 100 "b, t, d, dd, ts" 100 "b, t, d, dd, ts, x"] [
    s/locals/rows: r
    insert s rejoin ["select " cols " from f order by t"]
    print mold copy s
]
;== [[none -100 none none none] [true -5 2.5 3-Feb-2001 3-Feb-2001/4:05:06] [true 0 0.0 none none] [false 127 -1E-300 31-Dec-1999 1-Jan-2000/0:00]]
;== [[none -100 none none none] [true -5 2.5 3-Feb-2001 3-Feb-2001/4:05:06] [true 0 0.0 none none] [false 127 -1E-300 31-Dec-1999 1-Jan-2000/0:00]]
;== [[none -100 none none none] [true -5 2.5 3-Feb-2001 3-Feb-2001/4:05:06] [true 0 0.0 none none] [false 127 -1E-300 31-Dec-1999 1-Jan-2000/0:00]]
;== [[none -100 none none none none] [true -5 2.5 3-Feb-2001 3-Feb-2001/4:05:06 "a"] [true 0 0.0 none none none] [false 127 -1E-300 31-Dec-1999 1-Jan-2000/0:00 "b"]]

insert s [tables "m"]
print pick first copy s 3                                   ;== m
; The driver puts its own and the server's versions before the text.
e: arg2-of [insert s "select * from nosuch"]
print [e/1 e/2 found? find e/3 "Table 'tovratest.nosuch' doesn't exist"]  ;== bad-bad ODBC true
close db
call/wait/shell rejoin ["kill $(cat " dir "/pid)"]
