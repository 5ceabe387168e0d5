Tovra [Title: "secure: throw raises access error 514 at every gate it guards"]
;; error: 514
id-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e reform [e/code e/id]] ['ok]]

secure [envr throw shell throw]
print id-of [set-env "TOVRA_X" "1"]                 ;== 514 security
print id-of [access-os 'pid]                        ;== 514 security
print id-of [run %/bin/true]                        ;== 514 security
print id-of [launch "x"]                            ;== 514 security
; get-env is not guarded.
print string? get-env "HOME"                        ;== true

; Uncaught, it ends the script with its text.
set-env "TOVRA_X" "1"
;== ** Access Error: Tovra - Security Violation
;== ** Near: set-env "TOVRA_X" "1"
