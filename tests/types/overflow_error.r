Tovra [Title: "integer overflow ends the script with a math error"]
;; error: math/overflow

x: 2147483647
print x + 1
;== ** Math Error: Math or number overflow
;== ** Near: x + 1
