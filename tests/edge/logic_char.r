Tovra [Title: "Logic, none and char edge cases"]


probe true and none                     ;== false
probe false or true                     ;== true
probe true xor true                     ;== false
probe complement false                  ;== true

probe none = none                       ;== true
probe none = false                      ;== false
probe make none! 123                    ;== none
probe make none! "x"                    ;== none

; char arithmetic wraps in 8 bits; char minus char is an integer
probe #"a" + 1                          ;== #"b"
probe #"^(FF)" + 1                      ;== #"^@"
probe #"b" - #"a"                       ;== 1
probe #"a" - #"b"                       ;== 255

probe equal? #"A" 65                    ;== true
probe strict-equal? #"A" 65             ;== false

probe error-of [to char! 256]           ;== math/overflow
probe error-of [to char! -1]            ;== math/overflow
probe error-of [to char! "ab"]          ;== script/invalid-arg
probe to logic! "false"                 ;== true

probe random #"^(00)"                   ;== #"^@"
probe positive? #"^(00)"                ;== true
