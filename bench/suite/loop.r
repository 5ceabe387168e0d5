Tovra [Title: "loop: counting with integer arithmetic"]
x: 0
repeat i 10000000 [x: x + i // 1000003]
print x
