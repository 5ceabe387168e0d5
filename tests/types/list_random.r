Tovra [Title: "List datatype: long random edit sequence against a block"]
;; A list and a block get the same random edits; after every step the list's
;; values (followed along its links) must equal the block.  Removed nodes go
;; on the free list and are taken again by later inserts, so the sequence
;; also exercises node reuse (and, under collector torture, the marking of
;; free and live nodes).

random/seed 20261212
b: copy []
l: make list! []
vals: [1 2.5 "s" #"c" word [n e s t] 3x4 none]
mismatches: 0
repeat step 600 [
    n: length? b
    pos: (random n + 1) - 1
    v: pick vals random length? vals
    op: random 10
    bp: skip b pos
    lp: skip head l pos
    case [
        op <= 3 [insert/only bp v insert/only lp v]
        op = 4 [insert/dup bp [x y] 2 insert/dup lp [x y] 2]
        op <= 6 [k: random 3 remove/part bp k remove/part lp k]
        op = 7 [change/only bp v change/only lp v]
        op = 8 [change/part bp [p q r] 2 change/part lp [p q r] 2]
        op = 9 [if n > 0 [k: random n poke b k v poke head l k v]]
        true [if 0 = random 8 [clear bp clear lp]]
    ]
    l: head l
    if (mold to block! l) <> mold b [
        mismatches: mismatches + 1
        print ["step" step "block" mold b "list" mold to block! l]
    ]
    ; a fresh list built from the current one must read the same
    if step // 50 = 0 [
        c: copy l
        if (mold to block! c) <> mold b [print ["copy differs at step" step]]
    ]
]
print ["mismatches:" mismatches]   ;== mismatches: 0
