Tovra [Title: "secure: a check that would ask quits in no-window mode"]
;; exit: 20

secure [envr ask]
print "asking"                                      ;== asking
set-env "TOVRA_X" "1"
;== Tovra - Security Violation
;== Script requests permission to access OS environment: TOVRA_X
;== No terminal or window to ask in: start with -s to allow everything, or give --secure allow, throw or quit.
print "not reached"
