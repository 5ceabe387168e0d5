Tovra [Title: "Find, select, insert and change edge cases"]

; select from a binary gives a char, pick an integer
probe select #{010203} #{02}            ;== #"^C"
probe pick #{010203} 3                  ;== 3

; /dup 0 inserts nothing and keeps the index
s: "abc"
r: insert/dup next s "x" 0
probe s                                 ;== "abc"
probe index? r                          ;== 2

; inserting a string into itself inserts its old contents
s: "abc" insert s s probe s             ;== "abcabc"
b: [1 2] insert/only b b probe length? b ;== 3

; change grows and shrinks
s: "abc" change back tail s "xyz" probe s ;== "abxyz"
s: "abcdef" change/part s "X" 3 probe s ;== "Xdef"

probe find/match "abcb" "b"             ;== none
probe find/match "abcb" "ab"            ;== "cb"
probe find/tail "abcb" "bc"             ;== "b"
