Tovra [Title: "binary trees, the interpreter's own figures after each phase"]
rss: func [/local s] [s: read %/proc/self/status parse s [thru "VmHWM:" copy h to "kB" thru "VmRSS:" copy r to "kB" to end] rejoin ["hwm " trim h " rss " trim r]]
show: func [what] [print [what "stats" stats "recycles" mold stats/recycle rss]]
mk: func [d] [either d = 0 [reduce [none none]] [d: d - 1 reduce [mk d mk d]]]
check: func [t] [either none? first t [1] [1 + (check first t) + check second t]]
n: 16
show "boot"
print ["stretch tree of depth" n + 1 "check:" check mk n + 1]
show "after stretch"
long: mk n
show "after long"
d: 4
while [d <= n] [
    iters: to integer! 2 ** (n - d + 4)
    c: 0
    loop iters [c: c + check mk d]
    print [iters "trees of depth" d "check:" c]
    show "batch"
    d: d + 2
]
print ["long lived tree of depth" n "check:" check long]
show "end"
recycle show "end recycled"
