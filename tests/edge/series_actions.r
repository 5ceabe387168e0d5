Tovra [Title: "Series action edge cases"]

; moving stops at the ends
s: [1 2 3]
probe index? next tail s                ;== 4
probe index? back s                     ;== 1
probe index? at next s 0                ;== 2
probe index? at next s 1                ;== 2
probe index? skip s 100                 ;== 4
probe index? skip tail s -100           ;== 1
probe index? at tail "abc" -100         ;== 1

; element access
probe pick s 0                          ;== none
probe error-of [first tail s]           ;== script/past-end
probe pick #{0A0B} 2                    ;== 11
probe type? pick "ab" 2                 ;== char!

; to and make
probe to string! [a b]                  ;== "ab"
probe to file! [a b]                    ;== %a/b
probe to url! [http www.x.com path]     ;== http://www.x.com/path
probe error-of [to email! [a]]          ;== script/invalid-arg
probe make string! 10                   ;== ""
probe make block! 2.9                   ;== []
probe error-of [make string! 1.2.3]     ;== script/invalid-arg

; a negative part copies what lies before the position
probe copy/part tail "abcde" -2         ;== "de"
probe copy/part at [1 2 3 4] 3 -1       ;== [2]

; random keeps the datatype and the bytes, and makes a new series
s: "abcab" r: random s
print [type? r sort copy r same? r s]   ;== string aabbc false
print type? random to file! "abc"       ;== file
r: random 'a/b/c
print [type? r sort r]                  ;== block a b c
