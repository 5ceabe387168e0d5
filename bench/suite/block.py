def main():
    b = []
    v = 1
    for _ in range(1000000):
        v = (v * 75 + 74) % 65537
        b.append(v)
    total = 0
    for x in b:
        total = (total + x) % 1000003
    c = sorted(b)
    print(total, c[0], c[499999], c[-1])
main()
