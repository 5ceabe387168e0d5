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
print "not reached"
