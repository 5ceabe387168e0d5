class Counter:
    def __init__(self):
        self.n = 0
    def add(self, k):
        self.n = (self.n + k) % 1000003
def main():
    c = Counter()
    for i in range(1, 1000001):
        c.add(i)
    print(c.n)
main()
