Tovra [Title: "Base code: replace, every kind of series and refinement"]

; replace/all changes the series once, after building the changed stretch;
; these are the answers the occurrence-by-occurrence walk gave.  Each line
; prints what replace answers, then the whole series after it.
replaced: func [code /local r] [r: do code print mold reduce [:r head t]]

; ---- strings: shorter, longer, empty and one-longer replacements ------------
replaced [t: "a^M^/b^M^/" replace/all t "^M^/" "^/"]            ;== ["a^/b^/" "a^/b^/"]
replaced [t: "a b  c" replace/all t " " "%20"]                  ;== ["a%20b%20%20c" "a%20b%20%20c"]
replaced [t: "a b  c" replace/all t " " ""]                     ;== ["abc" "abc"]
replaced [t: "aaa" replace/all t "a" "aa"]                      ;== ["aaaaaa" "aaaaaa"]
replaced [t: "abab" replace/all t "ab" "abc"]                   ;== ["abcabc" "abcabc"]
replaced [t: "abc" replace/all t "" "x"]                        ;== ["abc" "abc"]
replaced [t: "a1b1" replace/all t 1 [2 "x" <t>]]                ;== ["a2x<t>b2x<t>" "a2x<t>b2x<t>"]
replaced [t: "one two one" replace/all t 'one #"1"]             ;== ["1 two 1" "1 two 1"]
replaced [t: "a b" replace/all t charset " b" "_"]              ;== ["a__" "a__"]

; ---- /case, /tail, and a target not at its head ------------------------------
replaced [t: "aXbxc" replace/all t "x" ""]                      ;== ["abc" "abc"]
replaced [t: "aXbxc" replace/all/case t "x" "--"]               ;== ["aXb--c" "aXb--c"]
replaced [t: "aXbxcd" replace/all/tail t "x" "--"]              ;== ["cd" "a--b--cd"]
replaced [t: "aXbxcd" replace/all/tail t "q" "--"]              ;== ["aXbxcd" "aXbxcd"]
replaced [t: "a-b-c" replace/all/tail next t "-" "+"]           ;== ["c" "a+b+c"]
replaced [t: "a-b-c" replace/all next next t "-" "+"]           ;== ["b+c" "a-b+c"]

; ---- other text kinds and binaries --------------------------------------------
replaced [t: <a-b-c> replace/all/tail t "-" "+"]                ;== [<c> <a+b+c>]
replaced [t: %a-b-c replace/all t "-" <x>]                      ;== [%a<x>b<x>c %a<x>b<x>c]
replaced [t: #{00010001} replace/all t #{00} #{ffff}]           ;== [#{FFFF01FFFF01} #{FFFF01FFFF01}]
replaced [t: #{00010001} replace/all/tail t #{0001} ""]         ;== [#{} #{}]
replaced [t: #{002000} replace/all t #{20} [1 "x" <t>]]         ;== [#{0031787400} #{0031787400}]
replaced [t: #{616161} replace/all t "a" 66]                    ;== [#{363636363636} #{363636363636}]

; ---- blocks, parens, hashes, lists ---------------------------------------------
replaced [t: [1 2 1 2] replace/all t [1 2] 'x]                  ;== [[x x] [x x]]
replaced [t: [1 2 1 2] replace/all t 1 [a b]]                   ;== [[a b 2 a b 2] [a b 2 a b 2]]
replaced [t: [1 2 1 2] replace/all/tail t 2 []]                 ;== [[] [1 1]]
replaced [t: [a A "a" "A"] replace/all t 'a 'x]                 ;== [[x x "a" "A"] [x x "a" "A"]]
replaced [t: [a A "a" "A"] replace/all/case t "a" 'x]           ;== [[a A x "A"] [a A x "A"]]
replaced [t: [1 [1] 1] replace/all t [1] 'x]                    ;== [[x [1] x] [x [1] x]]
replaced [t: to paren! [1 2 1] replace/all/tail t 1 [a b]]      ;== [() (a b 2 a b)]
replaced [t: make hash! [a 1 b 2 a 3] replace/all t 'a 'c]      ;== [make hash! [c 1 b 2 c 3] make hash! [c 1 b 2 c 3]]
print select t 'c                                               ;== 1
replaced [t: make list! [1 2 1] replace/all/tail t 1 [a b]]     ;== [make list! [] make list! [a b 2 a b]]

; ---- what the series is at each occurrence still counts -------------------------
; the replacement is the target itself, as it has grown so far
replaced [t: "abab" replace/all t "b" t]                        ;== ["aababaaababab" "aababaaababab"]
; the search is a position in the target, whose text changes under it
replaced [t: "abab" replace/all t at t 3 "x"]                   ;== ["xax" "xax"]
; a function is given the occurrence in the series changed so far
replaced [t: "aaaa" replace/all/tail t "a" func [p] [index? p]] ;== ["" "1234"]

; ---- a long text: every line end of 100,000 lines ----------------------------------
t: make string! 1600000
loop 100000 [append t "a line of text^M^/"]
r: replace/all/tail t "^M^/" "^/"
print [length? t index? r tail? r length? replace/all t #"^/" ""]  ;== 1500000 1500001 true 1400000
