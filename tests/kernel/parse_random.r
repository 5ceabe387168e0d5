Tovra [Title: "Parse: random rule blocks end without a crash"]

; Rule blocks built at random from the dialect's pieces (keywords without
; their arguments, dangling captures, nested blocks, parens that change the
; input) must end in a result or an error, never a crash or a hang.

random/seed 11
text-pieces: [
    ["a"] ["b"] ["ab"] [#"a"] [skip] [end] [to "b"] [thru "a"] [to end] [thru end]
    [some] [any] [opt] [2] [1 3] [|] [break] [none] [copy x] [p:] [:p] [integer!]
    [digit] [to 2] [(clear s)] [(remove s)] [(n: n + 1)] [set x] [into] ['a] [<a>]
    [%a] [#a] [http://x] [rule]
]
block-pieces: [
    ['a] ['b] [word!] [integer!] [any-word!] [skip] [end] [to end] [to 'b] [thru 'a]
    [some] [any] [opt] [2] [|] [break] [none] [copy x] [set x] [p:] [:p] [into]
    [1] ["a"] [(clear s)] [(n: n + 1)] [rule]
]
digit: #[bitset! #{000000000000FF03000000000000000000000000000000000000000000000000}]
x: p: none

random-rules: func [pieces depth /local r] [
    r: copy []
    loop random 8 [
        either all [depth < 3 (random 5) = 1] [
            append/only r random-rules pieces depth + 1
        ] [
            append r pick pieces random length? pieces
        ]
    ]
    r
]
random-text: func [/local t] [
    t: copy ""
    loop (random 9) - 1 [append t pick "ab12 " random 5]
    t
]
random-block: func [/local b] [
    b: copy []
    loop (random 7) - 1 [append/only b pick [a b 1 "a" [a] [1 2]] random 6]
    b
]

outcomes: 0
loop 1500 [
    n: 0
    rule: random-rules text-pieces 0
    s: random-text
    error? set/any 'e try [parse s rule]
    error? set/any 'e try [parse/all/case s rule]
    rule: random-rules block-pieces 0
    s: random-block
    error? set/any 'e try [parse s rule]
    outcomes: outcomes + 1
]
print outcomes          ;== 1500
