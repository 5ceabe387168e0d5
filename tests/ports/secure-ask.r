Tovra [Title: "secure: a check that would ask quits in no-window mode"]
;; exit: 20

secure [envr ask]
print "asking"                                      ;== asking
set-env "TOVRA_X" "1"
;== Tovra - Security Violation
print "not reached"
