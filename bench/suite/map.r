Tovra [Title: "map: string keys to integers, look every key up"]
h: make hash! 400000
repeat i 200000 [append h join "k" i  append h i]
sum: 0
repeat i 200000 [sum: sum + (select h join "k" i) // 1000003]
print [(length? h) / 2 sum]
