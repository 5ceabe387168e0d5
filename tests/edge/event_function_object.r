Tovra [Title: "Event, function and object edge cases"]

; field values of events made by the window host are checked by the unit tests

; a script can make only the empty event: a press at 0x0
e: make event! []
probe e/type                            ;== down
probe e/offset                          ;== 0x0
probe e/key                             ;== none
probe pick e 8                          ;== false
probe pick e 9                          ;== none
probe error-of [e/type: 'up]            ;== script/invalid-path

; functions
f: func [a] [a + 1]
probe second :f                         ;== [a + 1]
probe second :add                       ;== 1
probe second :print                     ;== none
probe error-of [pick :f 4]              ;== script/past-end

; objects
o: make object! [a: 1 b: 2]
probe first o                           ;== [self a b]
probe third o                           ;== [a: 1 b: 2]
probe query o                           ;== none
o/a: 5
probe query o                           ;== [a]
probe query/clear o                     ;== [a]
probe query o                           ;== none
probe find o 'zz                        ;== false
probe find o 'a                         ;== true
probe select o 'zz                      ;== none
probe select o 'b                       ;== 2
probe error-of [find o "a"]             ;== script/invalid-arg
