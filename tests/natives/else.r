Tovra [Title: "else is gone"]
;; error: script/else-gone

print "before"                                  ;== before
if false [1] else [2]
;== ** Script Error: else is obsolete. Use the EITHER function
;== ** Near: else [2]
