Tovra [Title: "quit/return sets the exit code"]
;; exit: 3

print "before"                                  ;== before
loop 2 [foreach x [1 2] [if x = 2 [quit/return 3]]]
print "not reached"
