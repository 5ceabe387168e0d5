Tovra [Title: "Parse dialect edge cases"]

; whitespace is skipped unless /all
probe parse "a b" ["a" "b"]             ;== true
probe parse/all "a b" ["a" "b"]         ;== false

; to, thru and end
probe parse "abc" [to "c" end]          ;== false
probe parse "abc" [thru "c" end]        ;== true
probe parse "abc" [to end]              ;== true

; repetition
probe parse "aaa" [some "a"]            ;== true
probe parse "aaa" [2 "a"]               ;== false
probe parse "aaa" [2 3 "a"]             ;== true
probe parse "aaaa" [2 3 "a"]            ;== false

; alternatives
probe parse "ab" ["x" | "a" "b"]        ;== true
probe parse "ab" ["x" | "y"]            ;== false

; copy
x: 0 parse "abc" [copy x to "c" skip] probe x ;== "ab"
x: 0 parse "abc" [copy x any "z" to end] probe x ;== none

; block input
probe parse [a 1 "b"] [word! integer! string!] ;== true
probe parse [a 1 "b"] ['a integer! to end] ;== true
probe parse [[1 2]] [into [some integer!]] ;== true
probe parse [[1 x]] [into [some integer!]] ;== false

; splitting
probe parse "a,b;c" none                ;== ["a" "b" "c"]
probe parse "a, ,b" ","                 ;== ["a" "" "b"]

; nesting limit: 512 rule blocks deep work, 513 raise limit-hit
deep: func [n /local r] [r: [] loop n - 1 [r: reduce [r]] r]
probe error-of [parse "" deep 512]      ;== none
e: disarm try [parse "" deep 513]
probe reduce [error-name e e/arg1]      ;== [script/limit-hit parse]

; datatype rules on text
probe parse "123x" [integer! "x"]       ;== true
