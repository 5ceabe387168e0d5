Tovra [Title: "trees: build and walk binary trees"]
bottom-up: func [d] [
    either d = 0 [reduce [none none]] [reduce [bottom-up d - 1 bottom-up d - 1]]
]
check: func [t] [
    either none? first t [1] [1 + (check first t) + check second t]
]
total: 0
loop 8 [total: total + check bottom-up 16]
print total
