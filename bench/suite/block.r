Tovra [Title: "block: append, foreach sum, sort a copy"]
b: make block! 0
v: 1
loop 1000000 [v: v * 75 + 74 // 65537  append b v]
sum: 0
foreach x b [sum: sum + x // 1000003]
c: sort copy b
print [sum first c pick c 500000 last c]
