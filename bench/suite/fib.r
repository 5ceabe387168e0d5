Tovra [Title: "fib: naive recursion"]
fib: func [n] [either n < 2 [n] [(fib n - 1) + fib n - 2]]
print fib 30
