# binary trees with a new tuple for every leaf, as Tovra's `reduce` makes a
# new block: `(None, None)` alone is one constant shared by every tree
LEAF_VALUE = None

def mk(d):
    if d == 0:
        return (LEAF_VALUE, LEAF_VALUE)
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
