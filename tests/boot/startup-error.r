Tovra [Title: "Start-up: an uncaught error ends a prompt-less run with exit code 1"]
;; error: script/no-value

print "before"                                      ;== before
undefined-word-here
;== ** Script Error: undefined-word-here has no value
;== ** Near: undefined-word-here
