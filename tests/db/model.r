Tovra [Title: "Database ports: URLs, locals and the closed-port errors, without a server"]
arg2-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e reduce [e/id e/arg1 e/arg2]] ['ok]]
fields: func [spec /local p] [
    p: make port! spec
    reduce [p/user p/pass p/host p/port-id p/target]
]
run-table "urls" [
    [fields mysql://ann:pw@db.example:3307/sales] ["ann" "pw" "db.example" 3307 "sales"]
    [fields mysql://db.example/sales] [none none "db.example" 3306 "sales"]
    [fields mysql://db.example] [none none "db.example" 3306 none]
    [fields mysql://db.example:44] [none none "db.example" 44 none]
    ; An "@" without a ":" keeps the user name with the host.
    [fields mysql://ann@db.example/sales] [none none "ann@db.example" 3306 "sales"]
    [fields mysql://ann:pw@db.example/x/y] ["ann" "pw" "db.example" 3306 "x/y"]
    ; A password with "@" or a user name with ":" goes in a block.
    [fields [scheme: 'mysql user: "a:b" pass: "p@q" host: "h"]] ["a:b" "p@q" "h" 3306 none]
    ; Every "/" after the scheme is skipped.
    [fields mysql:///db.example/x] [none none "db.example" 3306 "x"]
    ; The other schemes read URLs the same way, with no default port.
    [fields odbc://ann:pw@dsn] ["ann" "pw" "dsn" none none]
    [fields odbc://dsn] [none none "dsn" none none]
]
;== urls 10 cases
p: make port! mysql://h/d
print mold reduce [p/locals/auto-commit p/locals/access p/locals/rows p/locals/sub-port p/sub-port]
;== [true write 10 none []]
q: make port! mysql://h/d
print same? p/locals q/locals                               ;== false
; Nothing connects until a statement is made.
p: open mysql://127.0.0.1:1/nothing
print error-of [copy p]                                     ;== access/not-open
print error-of [insert p "select 1"]                        ;== script/invalid-arg
print same? p insert p [commit]                             ;== true
close p
print none? p/port-id                                       ;== true
print error-of [first p]                                    ;== access/not-open
; A statement asked of the closed database port names the database; other
; actions name the port.
print mold arg2-of [first p]                                ;== [not-open "Database" "nothing"]
print mold arg2-of [pick p 1]                               ;== [not-open "Database" "nothing"]
print mold arg2-of [copy p]                                 ;== [not-open "port" "mysql://127.0.0.1"]
p: open make port! [scheme: 'mysql target: "nothing"]
print mold arg2-of [first p]                                ;== [bad-bad "MySQL" "Bad data source specification"]
; The Oracle client is opened at the first oracle port; none is installed.
print mold arg2-of [make port! oracle://scott:tiger@orcl]  ;== [bad-bad "Oracle" "Unable to locate client library."]
