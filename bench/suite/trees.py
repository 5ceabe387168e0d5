def bottom_up(d):
    if d == 0:
        return [None, None]
    return [bottom_up(d - 1), bottom_up(d - 1)]
def check(t):
    if t[0] is None:
        return 1
    return 1 + check(t[0]) + check(t[1])
total = 0
for _ in range(8):
    total += check(bottom_up(16))
print(total)
