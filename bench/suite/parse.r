Tovra [Title: "parse: split CSV-like text into fields"]
text: make string! 0
repeat i 270000 [
    append text "r"
    append text i
    append text ",alpha,beta,"
    append text i // 1000
    append text ",gamma delta^/"
]
delim: charset ",^/"
field: complement delim
n: 0 len: 0
parse/all text [any [copy f some field (n: n + 1 len: len + length? f) skip]]
print [length? text n len]
