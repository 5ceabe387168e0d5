def main():
    x = 0
    for i in range(1, 10000001):
        x = (x + i) % 1000003
    print(x)
main()
