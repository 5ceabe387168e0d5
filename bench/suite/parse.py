def main():
    parts = []
    for i in range(1, 270001):
        parts.append("r" + str(i) + ",alpha,beta," + str(i % 1000) + ",gamma delta\n")
    text = "".join(parts)
    n = length = 0
    for line in text.split("\n"):
        if line:
            for f in line.split(","):
                n += 1
                length += len(f)
    print(len(text), n, length)
main()
