Tovra [Title: "External libraries obey the library security level"]

libc: make library! %libc.so.6
abs: make routine! [n [int] return: [int]] libc "abs"
show abs -3 ;== 3
secure [library throw]
show error-of [make library! %libm.so.6] ;== access/security
show error-of [load/library %libm.so.6] ;== access/security
; Routines already made are refused too.
show error-of [abs -3] ;== access/security
