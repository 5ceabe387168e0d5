Tovra [Title: "External libraries obey the library security level"]

libc: make library! %libc.so.6
abs: make routine! [n [int] return: [int]] libc "abs"
show abs -3 ;== 3
other: "another value"
probe-struct: make struct! [p [char*]] reduce [other]
nested: make struct! [q [struct* [a [int] b [int]]] n [int]] [1 2 3]
plain: make struct! [a [int] b [double]] [1 2.5]
secure [library throw]
show error-of [make library! %libm.so.6] ;== access/security
show error-of [load/library %libm.so.6] ;== access/security
; Routines already made are refused too.
show error-of [abs -3] ;== access/security

; A struct whose fields point at memory reaches any address of the
; process, as a library does: making one and reading such a field are
; refused; fields that hold no address stay free to use.
run-table "structs under library throw" [
    [make struct! [p [char*]] none] [error access/security]
    [make struct! [p [char-array 4]] none] [error access/security]
    [make struct! [q [struct* [a [int]]]] none] [error access/security]
    [make struct! [a [int] p [char*]] #{0000000000000000DEADBEEFDEADBEEF}] [error access/security]
    [make struct! probe-struct none] [error access/security]
    [probe-struct/p] [error access/security]
    [second probe-struct] [error access/security]
    [nested/q] [error access/security]
    [nested/q/a] [error access/security]
    [second nested] [error access/security]
    [nested/n] 3
    [second make struct! [a [int] b [char]] [7 #"x"]] [7 #"x"]
    [plain/b: 1.5 second plain] [1 1.5]
    [length? third make struct! [c [callback [a [int]]]] none] 8
]
;== structs under library throw 14 cases
