# binary trees: a stretch tree, a long-lived tree, batches of short-lived ones
def mk(d):
    if d == 0:
        return (None, None)
    d -= 1
    return (mk(d), mk(d))

def check(t):
    return 1 if t[0] is None else 1 + check(t[0]) + check(t[1])

def main(n=16):
    print("stretch tree of depth", n + 1, "check:", check(mk(n + 1)))
    long = mk(n)
    for d in range(4, n + 1, 2):
        iters = 2 ** (n - d + 4)
        c = 0
        for _ in range(iters):
            c += check(mk(d))
        print(iters, "trees of depth", d, "check:", c)
    print("long lived tree of depth", n, "check:", check(long))

main()
