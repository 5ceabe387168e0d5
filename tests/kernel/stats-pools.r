Tovra [Title: "stats/pools counts all of each pool's memory, at an image start as at a cold one"]

; Every unit a pool counts lies in one of its segments: a pool with units
; has segments, and its bytes hold all its units.  (The last row counts
; the areas allocated one by one, which have no segments.)
bad: copy []
foreach row head remove back tail stats/pools [
    set [width total free per segments bytes] row
    if any [all [total > 0 segments = 0] bytes < (total * width)] [append/only bad row]
]
print mold bad                                                   ;== []
print (length? stats/pools) = 23                                 ;== true
