def main():
    s = ""
    for _ in range(1000000):
        s += "0123456789"
    s += "needle"
    for _ in range(100):
        s += "0123456789"
    print(len(s), s.find("needle") + 1)
main()
