Tovra [Title: "evaluator cost per operation"]
; Each case runs 2,000,000 passes of `loop n [...]`; the time printed is
; nanoseconds per pass, the loop's own cost included (compare with `[1]`).
n: 2000000
f: func [x] [x]
s: make string! 0
obj: make object! [field: 1]
a: 0
cases: [
    "literal"      [1]
    "infix"        [1 + 2]
    "call"         [f 1]
    "either"       [either true [1] [2]]
    "append"       [append s "ab"]
    "insert-tail"  [insert tail s "ab"]
    "path"         [obj/field]
    "set-word"     [a: 1]
]
foreach [name body] cases [
    clear s
    recycle
    t: now/precise
    loop n body
    t: difference now/precise t
    t: (t/hour * 3600) + (t/minute * 60) + t/second
    print [name to integer! t * 1E9 / n]
]
