Tovra [Title: "secure: library quit ends a run that makes a struct with pointer fields"]
;; exit: 20

other: "another value"
secure [library quit shell quit file throw net throw]
print "before" ;== before
; A catch point does not hold the quit, and no address is handed out.
try [probe: make struct! [p [char*]] reduce [other]]
;== Tovra - Security Violation
print mold copy third probe
