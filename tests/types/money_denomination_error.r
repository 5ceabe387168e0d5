Tovra [Title: "money of another currency ends the script with wrong-denom"]
;; error: script/wrong-denom

probe $1 + USD$1                       ;== $2.00
print USD$1 + $1
;== ** Script Error: USD$1.00 not same denomination as $1.00
;== ** Near: USD$1.00 + $1.00
