Tovra [Title: "secure: a path rule that changes only reading"]
;; exit: 20

secure [file quit %/C/safe/ [allow read]]
; Reading is allowed (the file is simply not there); writing quits.
print id-of [read %/C/safe/x]                       ;== cannot-open
write %/C/safe/x "y"
;== Tovra - Security Violation
print "not reached"
