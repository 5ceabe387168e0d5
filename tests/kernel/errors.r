Tovra [Title: "Error values, and the report of an uncaught error"]
;; error: script/no-value

; ---- error objects ------------------------------------------------------------
e: disarm try [1 / 0]
print [e/code e/type e/id]                      ;== 400 math zero-divide
print mold e/near                               ;== [1 / 0]
print mold e/where                              ;== none
divider: func [a b] [a / b]
e: disarm try [divider 1 0]
print mold e/near                               ;== [a / b]
print mold e/where                              ;== divider
; near holds at most five values
e: disarm try [1 / 0 a b c d e f]
print mold e/near                               ;== [1 / 0 a b]
two: func [a b] [a]
e: disarm try [two 1]
print [e/code mold e/arg1 mold e/arg2]          ;== 302 two b
typed: func [a [integer!]] [a]
e: disarm try [typed "x"]
print [e/code mold e/arg1 mold e/arg2 mold e/arg3]
;== 303 typed a [integer!]
e: disarm try [to unset! 1]
print [e/code mold e/arg1 mold e/arg2]          ;== 312 to unset!

; ---- making errors -------------------------------------------------------------
e: disarm make error! "oops"
print [e/code e/type e/arg1]                    ;== 800 user oops
e: disarm make error! [script no-value x]
print [e/code e/type e/id e/arg1]               ;== 300 script no-value x
e: disarm make error! [math zero-divide 1 2 3 [here we are]]
print [e/code e/arg1 e/arg2 e/arg3 mold e/near] ;== 400 1 2 3 [here we are]
print error-of [make error! [nothing no-value]] ;== script/invalid-arg
print error-of [make error! [script nothing]]   ;== script/invalid-arg
print error-of [make error! 12]                 ;== script/invalid-arg
; an error value a block yields is raised again; error? takes it as a value
print error? try [1 / 0]                        ;== true
print error-of [try [1 / 0] 5]                  ;== math/zero-divide

; ---- the report of an uncaught error ----------------------------------------------
explode: func [] [make error! [script no-value x]]
explode
;== ** Script Error: x has no value
;== ** Where: explode
;== ** Near: make error! [script no-value x]
