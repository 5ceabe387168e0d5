Tovra [Title: "mold/load: a large nested block to text and back"]
data: make block! 0
repeat i 100000 [append/only data reduce [i join "s" i reduce [i i + 1] 2.5 'word]]
text: mold data
back: load text
sum: 0
foreach e back [sum: sum + e/1 + e/3/2 // 1000003]
print [length? back sum]
