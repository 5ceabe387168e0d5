Tovra [Title: "Start-up: quit/return sets the exit code"]
;; exit: 3

print "bye"                                         ;== bye
quit/return 3
print "not reached"
