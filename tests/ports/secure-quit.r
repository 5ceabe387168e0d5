Tovra [Title: "secure: level quit ends the run with exit code 20"]
;; exit: 20

secure [shell quit]
print "before"                                      ;== before
; Even a catch point does not hold a quit.
try [run %/bin/true]
;== Tovra - Security Violation
print "not reached"
