Tovra [Title: "mold/all of objects holding word kinds, and of paths holding parens and paths, loads back the same"]

; An object with fields in the given order, field b holding the value.
obj-with: func [fields value /local o] [
    o: make object! []
    foreach f fields [o: make o reduce [to set-word! f none]]
    set in o 'b :value
    o
]
; A path of the given values, whatever they are.
path-of: func [values /local p] [
    p: to path! [x]
    clear p
    foreach v values [append/only p :v]
    p
]
; What mold/all writes, loaded and molded again, is the same text; for an
; object the fields come back in the same order.
same-again?: func [value /local m] [
    m: mold/all :value
    m = mold/all load m
]
fields-again: func [o] [first load mold/all o]

run-table "objects" reduce [
    [same-again? obj-with [b a'b a] to set-word! 'a] true
    [fields-again obj-with [b a'b a] to set-word! 'a] [self b a'b a]
    [same-again? obj-with [b] to set-word! 'o..] true
    [fields-again obj-with [b] to set-word! 'o..] [self b]
    [same-again? obj-with [a b] to set-word! 'b] true
    [same-again? obj-with [b a] to get-word! 'a] true
    [same-again? obj-with [b a] to lit-word! 'a] true
    [same-again? obj-with [b a] 'a] true
    [same-again? obj-with [b a] to refinement! 'a] true
    [fields-again load "#[object! [a: 1 b: c: d: 2]]"] [self a b d]
]
;== objects 10 cases

run-table "paths" reduce [
    [same-again? path-of reduce ['a to paren! [1 2] 'b]] true
    [same-again? path-of reduce ['a path-of [b c] 'd]] true
    [same-again? path-of reduce ['a path-of reduce ['b to paren! reduce [none]]]] true
    [same-again? path-of reduce ['a to paren! reduce [path-of reduce ['b none]]]] true
    [same-again? path-of reduce [to paren! reduce [path-of reduce ['b none]] 'c]] true
    [same-again? path-of reduce ['a path-of reduce ['b path-of reduce ['c none]]]] true
    [same-again? path-of reduce ['a to paren! reduce [to paren! reduce [none]]]] true
    [same-again? path-of reduce [path-of reduce ['b true] 'c]] true
    [same-again? path-of reduce ['a to paren! reduce [path-of reduce [to paren! [1] to paren! [2]]]]] true
    [same-again? path-of reduce ['a to set-path! [b c]]] true
    [same-again? path-of reduce ['a to paren! reduce [make object! [x: 1]]]] true
]
;== paths 11 cases
