Tovra [Title: "oracle scheme: the calls made to a recording client library"]
; Run by oracle_driver.py with the recording library as libclntsh.so on the
; library path; each step prints the calls the library saw.
log: to-tovra-file get-env "ORACLE_RECORDER_LOG"
calls: does [foreach line read/lines log [print line] write log ""]
arg2-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e reduce [e/id e/arg1 e/arg2]] ['ok]]
write log ""

; Logging on with user, password and host; auto-commit on calls ocon.
db: open oracle://scott:tiger@orcl
calls
;== olog user=scott pass=tiger conn=orcl
;== ocon
print mold reduce [first db/port-id db/port-id/2 db/port-id/3]   ;== [1 none none]
; Without a host, the target is the whole connect string.
db2: open make port! [scheme: 'oracle target: "scott/tiger@orcl"]
calls
;== olog user=scott/tiger@orcl pass=null conn=null
;== ocon
close db2
calls
;== ologof

s: first db
calls
;== oopen
; Placeholders are bound in text order by name; a ":" inside a quoted
; literal is none, and the string is sent from its index.
insert s ["insert into t values (:a, 'x:y', &b, :c, :d, :e)" 5 next "xyz" 2.5 none #{0102}]
calls
;== oparse insert into t values (:a, 'x:y', &b, :c, :d, :e) (defer 0, version 2)
;== obndrv :a type 3: 5
;== obndrv &b type 1: yz
;== obndrv :c type 4: 2.5
;== obndrv :d type 10: NULL
;== obndrv :e type 23: 0102
;== oexec
print mold arg2-of [insert s ["insert into t values (:a, :b)" 1]]  ;== [invalid-arg none none]
calls
;== oparse insert into t values (:a, :b) (defer 0, version 2)

; A select is described, each column given a buffer, and fetched.
insert s "select n, s, d from t"
calls
;== oparse select n, s, d from t (defer 0, version 2)
;== odescr 1
;== odescr 2
;== odescr 3
;== odefin 1 size 41 type 5
;== odefin 2 size 21 type 5
;== odefin 3 size 21 type 5
;== oexec
print mold pick s 1                                         ;== [1.5 "row 1" 3-Feb-2001]
print mold copy s                                           ;== [[2.5 none 3-Feb-2001] [3.5 "row 3" 3-Feb-2001]]
print none? copy s                                          ;== true
write log ""
insert s "select n from empty"
print none? copy s                                          ;== true
write log ""

; Catalog patterns are quoted literals, conditions joined by AND.
insert s [tables "EMP%"]
calls
;== oparse SELECT * FROM all_catalog WHERE (TABLE_NAME LIKE 'EMP%') (defer 0, version 2)
;== odescr 1
;== odescr 2
;== odescr 3
;== odefin 1 size 41 type 5
;== odefin 2 size 21 type 5
;== odefin 3 size 21 type 5
;== oexec
insert s [columns "O'T" "C%" "SCOTT"]
print first read/lines log
;== oparse SELECT * FROM all_tab_columns WHERE (TABLE_NAME LIKE 'O''T') AND (COLUMN_NAME LIKE 'C%') AND (OWNER LIKE 'SCOTT') (defer 0, version 2)
write log ""

; Errors carry the client's message.
print mold arg2-of [insert s "select * from nosuch"]
;== [bad-bad "Oracle" "ORA-00942: table or view does not exist"]
print mold arg2-of [open oracle://refuse:x@orcl]
;== [bad-bad "Oracle" "ORA-01017: invalid username/password; logon denied"]
print error-of [insert s 5]                                 ;== script/invalid-arg
print error-of [copy db]                                    ;== access/not-open
write log ""

; Transactions: refused while auto-commit is on.
print mold arg2-of [insert db [commit]]                     ;== [bad-bad "Oracle" "Cannot use transactions on this port"]
db/locals/auto-commit: false
update db
insert db [commit rollback other]
calls
;== ocof
;== ocom
;== orol
db/locals/access: 5
print mold arg2-of [update db]                              ;== [bad-bad "Oracle" "access must be of type: word!"]
db/locals/access: 'read
write log ""
query db
print db/status                                             ;== true

; Closing the database port closes its statements first.
s2: first db
close s2
print length? db/sub-port                                   ;== 1
open s2
print length? db/sub-port                                   ;== 2
close s2
close db
calls
;== oopen
;== oclose
;== oopen
;== oclose
;== oclose
;== ologof
print [length? db/sub-port none? db/port-id none? s/port-id]  ;== 0 true true
print error-of [insert s "select 1"]                        ;== access/not-open
print error-of [insert db [commit]]                         ;== access/not-open
query db
print db/status                                             ;== false

; The client library reaches the database the connection names, so logging
; on passes the network level first: refused before the library is asked.
secure [net throw]
foreach spec [oracle://scott:tiger@orcl  [scheme: 'oracle target: "scott/tiger@far"]] [
    print error-of [open either block? spec [make port! spec] [spec]]
]
;== access/security
;== access/security
calls
