Tovra [Title: "method: calls of a function held in an object"]
counter: make object! [
    n: 0
    add: func [k] [n: n + k // 1000003]
]
repeat i 1000000 [counter/add i]
print counter/n
