Tovra [Title: "secure: lowering a level in no-window mode quits with exit code 20"]
;; exit: 20

; Raising never asks.
secure [shell throw]
print "raised"                                      ;== raised
probe secure [shell quit]
;== [net allow library allow shell throw registry allow envr allow file allow]

; Lowering would ask; without a window to ask in, the run ends.
secure [shell throw]
;== Tovra - Security Violation
;== Script requests permission to lower security level
;== No terminal or window to ask in: start with -s to allow everything, or give --secure allow, throw or quit.
print "not reached"
