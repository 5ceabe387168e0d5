Tovra [Title: "secure: a path rule that changes only reading"]
;; exit: 20

secure [file quit %/C/safe/ [allow read]]
; Reading is allowed (the file is simply not there); writing quits.
print error-of [read %/C/safe/x]                    ;== access/cannot-open
write %/C/safe/x "y"
;== Tovra - Security Violation
print "not reached"
