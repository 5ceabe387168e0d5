Tovra [Title: "logic!, none! and char!"]


print true and none                    ;== false
print false or true                    ;== true
print true xor true                    ;== false
print complement false                 ;== true
print none = none                      ;== true
print none = false                     ;== false
print make none! 5                     ;== none
print to logic! "false"                ;== true
print to logic! 0                      ;== false
print to logic! 0.0                    ;== false
print error-of [true and 1]            ;== script/expect-set

probe #"a" + 1                         ;== #"b"
probe #"^(FF)" + 1                     ;== #"^@"
probe #"b" - #"a"                      ;== 1
probe #"a" - #"b"                      ;== 255
print #"A" = 65                        ;== true
print #"A" == 65                       ;== false
print error-of [to char! 256]          ;== math/overflow
print error-of [to char! -1]           ;== math/overflow
print error-of [to char! "ab"]         ;== script/invalid-arg
probe to char! "q"                     ;== #"q"
probe random #"^@"                     ;== #"^@"
print positive? #"^@"                  ;== true
print error-of [#"a" / 0]              ;== math/zero-divide

; ---- logic, none and char edge cases ---------------------------------------------

probe true and none                     ;== false
probe false or true                     ;== true
probe true xor true                     ;== false
probe complement false                  ;== true

probe none = none                       ;== true
probe none = false                      ;== false
probe make none! 123                    ;== none
probe make none! "x"                    ;== none

; char arithmetic wraps in 8 bits; char minus char is an integer

probe equal? #"A" 65                    ;== true
probe strict-equal? #"A" 65             ;== false

probe error-of [to char! 256]           ;== math/overflow
probe error-of [to char! -1]            ;== math/overflow
probe error-of [to char! "ab"]          ;== script/invalid-arg
probe to logic! "false"                 ;== true

probe random #"^(00)"                   ;== #"^@"
probe positive? #"^(00)"                ;== true
