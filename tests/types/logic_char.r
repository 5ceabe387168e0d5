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
