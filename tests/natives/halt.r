Tovra [Title: "halt leaves every loop at once"]

; Without a prompt to return to, the halt ends the run normally.
print "before"                                  ;== before
loop 3 [foreach x [1 2] [while [true] [if x = 2 [halt] break]]]
print "not reached"
