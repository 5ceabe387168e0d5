import json
def main():
    data = [[i, "s" + str(i), [i, i + 1], 2.5, "word"] for i in range(1, 100001)]
    text = json.dumps(data)
    back = json.loads(text)
    total = 0
    for e in back:
        total = (total + e[0] + e[2][1]) % 1000003
    print(len(back), total)
main()
