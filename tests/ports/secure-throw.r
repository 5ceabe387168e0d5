Tovra [Title: "secure: throw raises access error 514 at every gate it guards"]
;; error: access/security
secure [envr throw shell throw]
print error-of [set-env "TOVRA_X" "1"]                 ;== access/security
print error-of [access-os 'pid]                        ;== access/security
print error-of [run %/bin/true]                        ;== access/security
print error-of [launch "x"]                            ;== access/security
; Reading the environment is guarded as changing it is.
print error-of [get-env "HOME"]                        ;== access/security
print error-of [list-env]                              ;== access/security

; Uncaught, it ends the script with its text.
set-env "TOVRA_X" "1"
;== ** Access Error: Tovra - Security Violation
;== ** Near: set-env "TOVRA_X" "1"
