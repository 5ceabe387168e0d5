Tovra [Title: "List edge cases"]


l: make list! [1 2 3]
probe first back next next l            ;== 2
probe first back tail l                 ;== 3
probe length? l                         ;== 3
probe index? tail l                     ;== 4

; removing the first node: the old position is gone, head still works
l: make list! [1 2 3]
probe remove l                          ;== make list! [2 3]
probe head l                            ;== make list! [2 3]
probe error-of [next l]                 ;== script/past-end
probe error-of [first l]                ;== script/past-end

; insert at the tail appends; /dup repeats the whole value
l: make list! [1 2 3]
probe head insert tail l 4              ;== make list! [1 2 3 4]
probe length? head insert/dup l [a b] 3 ;== 10
l: make list! [1 2 3]
r: remove l
insert r 'z
probe head r                            ;== make list! [z 2 3]

; change/part with one value replaces two
l: make list! [1 2 3]
probe change/part l 9 2                 ;== make list! [3]
probe head l                            ;== make list! [9 3]

; skip truncates, at 0 stays, pick 0 is none
l: make list! [1 2 3]
probe first skip l 1.9                  ;== 2
p: next l
probe first at p 0                      ;== 2
probe pick l 0                          ;== none

; /skip tries only every second position, also after a partial match
probe find/skip make list! [x a a b] [a b] 2 ;== make list! [a b]
probe find/skip make list! [a a b c] [a b] 2 ;== none
probe find/skip make list! [a b x a b a b] [b x] 2 ;== none

; a negative part walks back
probe copy/part at make list! [1 2 3 4] 3 -1 ;== make list! [2]
