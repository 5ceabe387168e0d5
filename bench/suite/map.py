def main():
    h = {}
    for i in range(1, 200001):
        h["k" + str(i)] = i
    total = 0
    for i in range(1, 200001):
        total = (total + h["k" + str(i)]) % 1000003
    print(len(h), total)
main()
