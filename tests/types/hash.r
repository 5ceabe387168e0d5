Tovra [Title: "Hash datatype"]


h: make hash! [a 1 b 2 "Key" 3 c 4 1.0 five 1 six]
print [select h 'b select h "key" select h "KEY" select/case h "Key" select/case h "key"]
;== 2 3 3 3 none
; find on a hash: case folded unless /case, and 1 is not 1.0
print [index? find h "key" none? find/case h "key" index? find h 1 index? find h 1.0]
;== 5 true 2 9
print [index? find h [c 4] index? find/last h 1 none? find next next h 'a index? find/reverse tail h 'b]
;== 7 11 true 3
print [index? find/skip h 1 2 none? find/skip h 'b 2 none? find/skip next h 'b 2 index? find/tail h 'c]
;== 11 false true 8

; after removing the first value, selecting the old second value still
; gives the value after it
h: make hash! [a 1 b 2 c 3]
remove h
print [select h 1 select h 'b select h 'c mold h]   ;== b 2 3 make hash! [1 b 2 c 3]
remove/part skip h 1 2
print [select h 1 select h 'c none? select h 'b]    ;== c 3 true

; insert, append, change, poke and set-paths keep the index in step
h: make hash! [x 1]
insert h [w 0]
append h [y 2 z 3]
print [select h 'w select h 'x select h 'y select h 'z]   ;== 0 1 2 3
change h [v]
print [none? select h 'w select h 'v]                ;== true 0
change/part next h [a b c] 1
print [mold h select h 'c select h 'x]              ;== make hash! [v a b c x 1 y 2 z 3] x 1
poke h 2 'q
print [select h 'q none? find h 'a]                  ;== b true
h/x: 10
print [h/x select h 'x index? find h 10]            ;== 10 10 6
insert/dup tail h [k 7] 3
print [length? h index? find/last h 'k select h 'k] ;== 16 15 7

; clear, sort and random rebuild the index
h: make hash! [c 3 a 1 b 2]
clear skip h 2
print [mold h select h 'c none? find h 'a]          ;== make hash! [c 3] 3 true
h: sort make hash! [3 1 2]
print [mold h index? find h 3 index? find h 1]      ;== make hash! [1 2 3] 3 1
r: random make hash! [1 2 3 4 5]
print [type? r length? r]                           ;== hash 5
print (index? find r 3) = index? find to block! r 3   ;== true

; copy, make and to give new hashes with their own index
h: make hash! [a 1]
c: copy h
append c [b 2]
print [type? c select c 'b none? select h 'b]       ;== hash 2 true
print [mold to hash! [x 1] mold make hash! next [p q] type? copy/deep make hash! [[1]]]
;== make hash! [x 1] make hash! [q] hash
print mold to block! make hash! [1 2]                ;== [1 2]
print [type? reduce make hash! [1 + 1 2] select reduce make hash! [1 + 1 2] 2]   ;== hash 2

; remove-each rebuilds the index of what stays
h: make hash! [1 a 2 b 3 c]
remove-each [n w] h [odd? n]
print [mold h select h 2]                            ;== make hash! [2 b] b

; many values: growth keeps every value findable
h: make hash! []
repeat i 3000 [append h join "key" i]
print [length? h index? find h "KEY2999" index? find h "key1" none? find h "key3001"]
;== 3000 2999 1 true

; values of many kinds as keys
h: make hash! reduce [
    'w 1  #"c" 2  "s" 3  1.5 4  $2 5  10:00 6  1-Jan-2020 7  1.2.3 8  3x4 9
    true 10  none 11  <t> 12  %f 13  [b] 14
]
print [h/w select h #"C" select h "S" select h 1.5 select h $2 select h 10:00 select h 1-Jan-2020]
;== 1 2 3 4 5 6 7
print [select h 1.2.3 select h 3x4 select h true select h none select h <t> select h %f select/only h [b]]
;== 8 9 10 11 12 13 14
print mold/all make hash! [1 2]                      ;== #[hash! [1 2]]
print select load "#[hash! [a 1 b 2]]" 'b            ;== 2
print error-of [poke make hash! [1] 2 0]             ;== script/out-of-range

; set operations and reverse keep a working index
u: union make hash! [a b] make hash! [b c]
print [type? u mold u index? find u 'c type? unique make hash! [1 1]]   ;== hash make hash! [a b c] 3 hash
h: reverse make hash! [1 2 3]
print [mold h index? find h 1 index? find h 3]      ;== make hash! [3 2 1] 3 1

; ---- hash edge cases -------------------------------------------------------------

; the table sizes themselves are checked by the unit tests

; strings are found ignoring case, unless /case
h: make hash! ["Abc" 1 "x" 2]
probe find h "abc"                      ;== make hash! ["Abc" 1 "x" 2]
probe find/case h "abc"                 ;== none
probe find/case h "Abc"                 ;== make hash! ["Abc" 1 "x" 2]

; text keys of every length up to 20 (the index reads them eight bytes a
; step), found in any case; the upper-half letters pair by the case table
; (the multiplication sign is no letter); binaries keep their case
h: make hash! []
repeat n 20 [append h copy/part "AbCdEfGhIjKlMnOpQrStUv" n  append h n]
bad: 0
repeat n 20 [
    k: copy/part "aBcDeFgHiJkLmNoPqRsTuV" n
    unless n = select h k [bad: bad + 1]
    unless none? select/case h k [bad: bad + 1]
    unless n = select h uppercase copy k [bad: bad + 1]
]
print bad                               ;== 0
; keys of 1 to 9 bytes differing from a key in any single byte are other
; keys: the key filed many times makes its list long, and the search that
; then runs beside the list compares every near miss before it
bad: 0
repeat n 9 [
    k: copy/part "abcdefghi" n
    h: make hash! []
    repeat p n [x: copy k  poke x p #"-"  append h x]
    loop 12 [append h copy k]
    unless n + 1 = index? find h k [bad: bad + 1]
    unless n + 1 = index? find h uppercase copy k [bad: bad + 1]
]
print bad                               ;== 0
h: make hash! ["^(8A)x" 1 "^(9F)" 2 "^(C0)abcdefgh^(D7)" 3 "^(D7)" 4 #{41} 5 "zz^(8D)zzz" 6]
print [select h "^(9A)X" select h "^(FF)" select h "^(E0)ABCDEFGH^(D7)" select h "^(F7)"]
;== 1 2 3 none
print [select h #{61} select h #{41} select h "ZZ^(9D)ZZZ" select h "zz^(8D)zz" select/case h "^(9A)x"]
;== none 5 6 none none

; integer and decimal keys are different keys
h: make hash! [1.0 a]
probe find h 1                          ;== none
probe find h 1.0                        ;== make hash! [1.0 a]
h: make hash! [1.0 a 1 b]
probe select h 1                        ;== b

; removing the head keeps later lookups right
h: make hash! [a b c d]
remove h
probe select h 'b                       ;== c
probe select h 'a                       ;== none

; a copy has its own index
h2: copy h
append h2 [x y]
probe select h2 'x                      ;== y
probe select h 'x                       ;== none
print type? h2                          ;== hash

; sort gives a hash whose lookups still work
s: sort make hash! [c 3 a 1 b 2]
print type? s                           ;== hash
probe select s 'a                       ;== b
probe find s 3                          ;== make hash! [3]

; growing past the first table sizes
h: make hash! [] repeat i 2100 [append h i]
probe select h 2000                     ;== 2001
probe index? find h 2100                ;== 2100
probe index? find h 1                   ;== 1

; single values appended one by one, filed as they go: through the index's
; overflow growth and rehash, /only blocks, and from a position past the tail
h: make hash! 4
repeat i 700 [append h i  append/only h reduce [i]]
print [length? h mold select h 699 mold select h [700] select h reduce [[5]]]
;== 1400 [699] [700] 6
k: skip h 1400 clear skip h 1398 append k 'q
print [length? h index? find h 'q index? find h 699 none? find h 700]
;== 1399 1399 1397 true

; keyed lookups from the index on, and with refinements
h: make hash! ["k1" 1 "K2" 2 "k1" 3 "k3"]
run-table "hash-lookup" [
    [select h "k2"]                         2
    [select h "k3"]                         #[none]
    [select at h 3 "k1"]                    3
    [select at h 4 "k1"]                    3
    [select at h 6 "k1"]                    #[none]
    [select tail h "k1"]                    #[none]
    [index? find h "K1"]                    1
    [index? find at h 2 "k1"]               5
    [index? find at h 7 "k3"]               7
    [find at h 8 "k3"]                      #[none]
    [index? find/last h "k1"]               5
    [index? find/tail h "k2"]               4
    [select/case h "k2"]                    #[none]
    [select/skip h "k1" 2]                  #[hash! [1]]
    [find/skip h 3 2]                       #[none]
    [index? find/skip next h 2 2]           4
    [select h ["k1" 1]]                     "K2"
]
;== hash-lookup 17 cases

; One value filed many times makes a long list: every find and select
; answers what the same search in the block gives, from every index, in
; every direction, with /skip and a two-value pattern; and after long
; ranges are changed or removed.
same-as-block: func [h /local b bad ix q] [
    b: to block! h
    bad: 0
    repeat i 1 + length? h [
        foreach p [1 "a" [1 "a"] 1.0 x] [
            q: reduce [
                find at h i p               find at b i p
                find/case at h i p          find/case at b i p
                find/last at h i p          find/last at b i p
                find/reverse at h i p       find/reverse at b i p
                find/skip at h i p 2        find/skip at b i p 2
                find/skip/last at h i p 3   find/skip/last at b i p 3
                select at h i p             select at b i p
            ]
            foreach [x y] q [
                ix: func [v] [either series? :v [index? v] [:v]]
                unless equal? ix :x ix :y [bad: bad + 1]
            ]
        ]
    ]
    bad
]
b: make block! 300
repeat i 300 [append b pick [1 "a" "A" 1 x 2 1.0 "a" 1 1] i // 10 + 1]
h: to hash! b
print same-as-block h                              ;== 0
change/part at h 20 [1 "a" 1] 200
print [length? h same-as-block h]                  ;== 103 0
insert/dup at h 50 [1] 150
remove/part at h 10 120
print [length? h same-as-block h index? find h 2]  ;== 133 0 5

; Many text keys beside integers, in a hash made with room for them (its
; index made for that many at once) and in one that grows: every key is
; found in any case, as the block's search finds it, after a long range is
; taken out (the slots they leave refilled from their clusters), single
; values removed and changed, and keys filed again.
keys-as-block: func [h /local b bad] [
    b: to block! h
    bad: 0
    repeat i 850 [
        foreach k reduce [join "key" i  join "KEY" i  i] [
            unless equal? index? any [find h k tail h] index? any [find b k tail b] [bad: bad + 1]
            unless equal? index? any [find/case h k tail h] index? any [find/case b k tail b] [bad: bad + 1]
        ]
    ]
    bad
]
foreach h reduce [make hash! 1800  make hash! []] [
    repeat i 800 [append h join "Key" i  append h i]
    a: keys-as-block h
    remove/part at h 301 250
    b: keys-as-block h
    remove find h "key7"  change find h "KEY9" "key760"  poke h 2 "Key850"
    repeat i 100 [append h join "kEy" i * 2  append h i]
    print [length? h a b keys-as-block h select h "KEY160" select h "key760" select h "key850"]
]
;== 1549 0 0 0 80 9 Key2
;== 1549 0 0 0 80 9 Key2

; Keys coming and going in a small hash: each key's place in the index is
; free again once it goes, and the keys filed after it are still found.
h: make hash! []
bad: 0
repeat i 3000 [
    append h i * 7  append h join "v" i
    if 10 < length? h [remove/part h 2]
    unless i * 7 = first back find h join "V" i [bad: bad + 1]
    if all [i > 5 find h (i - 5) * 7] [bad: bad + 1]
]
print [bad length? h index? find h 20986 select h 20993]   ;== 0 10 5 v2999

; One key many times: find gives the first at or after the position (in
; any case, /case, /last, /skip) as the ones before it go one by one.
h: make hash! ["a" 1 "b" "A" 2 "a" 3 x "a"]
at?: func [s] [either s [index? s] [0]]
r: copy []
loop 4 [
    append r reduce [at? find h "a"  at? find/last h "a"  at? find/skip h "a" 2  at? find/case h "A"  at? find/case h "a"]
    remove find h "a"
]
print r                                 ;== 1 9 1 4 1 3 8 3 3 5 4 7 7 0 4 6 6 0 0 6
insert h "A"
print [at? find h "a" at? find/case h "a" at? find/case h "A" mold h]
;== 1 0 1 make hash! ["A" 1 "b" 2 3 x]

; Values equal to the key that differ in their bits (decimals within a few
; units of the last place, money alike, one instant in two zones, a date
; without its time, a tuple and the same with zeros added) are found on a
; hash where the block's own search finds them: the first at or after the
; position.
at?: func [s] [either s [index? s] [0]]
cases: reduce [
    reduce [0.1 + 0.2 'a 0.3 'b]            0.3
    reduce [0.3 'a 0.1 + 0.2 'b]            0.1 + 0.2
    reduce [$0.1 + $0.2 'a $0.3 'b]         $0.3
    [1-Jan-2020/10:00+2:00 a 1-Jan-2020/8:00 b]     1-Jan-2020/8:00
    [1-Jan-2020/8:00 a 1-Jan-2020/10:00+2:00 b]     1-Jan-2020/10:00+2:00
    [2-Jan-2020/1:00+3:00 a 1-Jan-2020 b]           1-Jan-2020/22:00
    [1-Jan-2020/23:00 a 1-Jan-2020 b]               1-Jan-2020
    [2-Jan-2020/1:00+3:00 a 2-Jan-2020 b]           2-Jan-2020
    [1 a 1.0 b]                                     1.0
    [1.2.3.0 a 1.2.3 b]                             1.2.3
    [1.2.3 a 1.2.3.0 b]                             1.2.3.0
    [1.2.0.4 a 1.2.4 b]                             1.2.4
]
r: copy []
foreach [blk key] cases [
    h: make hash! blk
    append r reduce [at? find blk key  at? find h key  at? find next next h key]
]
print r
;== 1 1 3 1 1 3 1 1 3 1 1 3 1 1 3 1 1 3 1 1 3 3 3 3 3 3 3 1 1 3 1 1 3 3 3 3

; Many decimal keys: each is found, and keys a few units of the last
; place above and below them (which = finds equal) too.
h: make hash! []
repeat i 3000 [append h i * 0.7071067811865476  append h join "v" i]
bad: 0
near: 0
repeat i 3000 [
    k: i * 0.7071067811865476
    foreach key reduce [k  k * 1.0000000000000004  k * 0.9999999999999996] [
        if k = key [near: near + 1]
        unless (join "v" i) = select h key [bad: bad + 1]
    ]
]
print [bad near length? h]              ;== 0 9000 6000
