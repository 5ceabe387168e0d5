def main():
    with open("bench-data.txt") as f:
        whole = f.read()
    size = len(whole)
    del whole
    n = length = 0
    with open("bench-data.txt") as f:
        for line in f:
            n += 1
            length += len(line) - 1
    print(size, n, length)
main()
