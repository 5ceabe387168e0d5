Tovra [Title: "binary trees with one leaf block shared by every tree, as Python's constant tuple is"]
leaf: reduce [none none]
mk: func [d] [either d = 0 [leaf] [d: d - 1 reduce [mk d mk d]]]
check: func [t] [either none? first t [1] [1 + (check first t) + check second t]]
n: 16
print ["stretch tree of depth" n + 1 "check:" check mk n + 1]
long: mk n
d: 4
while [d <= n] [
    iters: to integer! 2 ** (n - d + 4)
    c: 0
    loop iters [c: c + check mk d]
    print [iters "trees of depth" d "check:" c]
    d: d + 2
]
print ["long lived tree of depth" n "check:" check long]
