Tovra [Title: "secure: dropping a stricter path rule is lowering too"]
;; exit: 20

secure [%/C/locked quit]
print "rule set"                                    ;== rule set
; The new call names no rules, so /C/locked would go back to allow.
secure [net allow]
;== Tovra - Security Violation
print "not reached"
