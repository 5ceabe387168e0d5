Tovra [Title: "secure: dropping a stricter path rule is lowering too"]
;; exit: 20

secure [%/C/locked quit]
print "rule set"                                    ;== rule set
; The new call names no rules, so /C/locked would go back to allow.
secure [net allow]
;== Tovra - Security Violation
;== Script requests permission to lower security level
;== No terminal or window to ask in: start with -s to allow everything, or give --secure allow, throw or quit.
print "not reached"
