; A script starts with its header: the word Tovra and a block.
Tovra [
    Title: "Hello"
    Date: 13-Dec-2026
    Purpose: "A first script: a header, print, a block and a function."
]

print "Hello from Tovra."

; A block holds values until something evaluates or walks it.
fruits: [apple banana cherry]
print ["There are" length? fruits "fruits; the second is" second fruits]

; A function: its argument block, then its body.
greet: func [name [string! word!]] [
    rejoin ["Hello, " name "!"]
]
foreach fruit fruits [print greet fruit]

; The arguments after the script's name, as strings (none without any).
print ["Arguments:" mold system/options/args]
