Tovra [Title: "strings: build 10 MB by appending, find near the end"]
s: make string! 0
loop 1000000 [append s "0123456789"]
append s "needle"
loop 100 [append s "0123456789"]
print [length? s index? find s "needle"]
