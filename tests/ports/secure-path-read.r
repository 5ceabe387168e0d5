Tovra [Title: "secure: a path rule that changes only reading"]
;; exit: 20
id-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e to-word e/id] ['ok]]

secure [file quit %/C/safe/ [allow read]]
; Reading is allowed (the file is simply not there); writing quits.
print id-of [read %/C/safe/x]                       ;== cannot-open
write %/C/safe/x "y"
;== Tovra - Security Violation
print "not reached"
