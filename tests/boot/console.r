Tovra [Title: "Base code: confirm's choice rules (answers stand in for the console)"]

real-ask: :ask
answer: none
ask: func [question /hide] [answer]

answer: "y"        print confirm "?"                ;== true
answer: "Yes"      print confirm "?"                ;== true
answer: "no"       print confirm "?"                ;== false
answer: "maybe"    print mold confirm "?"           ;== none
answer: "okay"     print confirm/with "?" "ok"      ;== true
answer: "nope"     print mold confirm/with "?" "ok" ;== none
answer: "anything" print confirm/with "?" []        ;== true
answer: "si"       print confirm/with "?" [["si" "ja"] ["no" "nein"]]
;== true
answer: "nein"     print confirm/with "?" [["si" "ja"] ["no" "nein"]]
;== false
answer: "x"        print confirm/with "?" ["x" "y"] ;== true
answer: "y"        print confirm/with "?" ["x" "y"] ;== false
print error-of [confirm/with "?" ["a" "b" "c"]]
;== script/invalid-arg
ask: :real-ask
