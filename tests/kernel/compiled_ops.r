Tovra [Title: "Compiled steps: each op kind run three times from its compiled form, and each way it hands back to the walker"]

; Each line runs its code three times: the walker takes the first run (it
; notes the blocks it enters), the second compiles them and runs their ops,
; the third runs the ops it finds.  Every run must answer what the tree
; walker answers, with its counts of steps, calls and blocks; a forms-off
; build runs this file too.
; The steps of `runs`' own block and of a `report-of` block are walked,
; never compiled: a row puts the steps it is about in a loop or function
; body, or a block run by `do`, entered once before the case it checks.
report-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [
        e: disarm :e reduce [e/code mold e/near mold e/where mold e/arg1]
    ] ['none-raised]
]
runs: func [code [block!] /local out v n] [
    out: copy []
    loop 3 [
        stats/evals/clear
        set/any 'v try code
        n: stats/evals/clear
        append/only out reduce [either error? get/any 'v [get in disarm :v 'id] [get/any 'v] n]
    ]
    print mold out
]

; ---- plain steps: integer chains set into words, a decimal the walker takes ----
runs [x: 0 loop 5 [x: x + 3 * 2 // 7] x]
;== [[4 [37 19 6]] [4 [37 19 6]] [4 [37 19 6]]]
runs [d: 1.5 loop 3 [d: d + 1] d]
;== [[4.5 [21 7 4]] [4.5 [21 7 4]] [4.5 [21 7 4]]]

; ---- if, either and unless: conditions that are chains or calls, chosen blocks ----
runs [f: func [n] [either n < 2 [n] [n * 2]] reduce [f 1 f 5]]
;== [[[1 10] [44 19 8]] [[1 10] [44 19 8]] [[1 10] [44 19 8]]]
runs [g: func [v] [either series? :v [copy v] [form :v]] reduce [g "ab" g 12]]
;== [[["ab" "12"] [45 20 8]] [["ab" "12"] [45 20 8]] [["ab" "12"] [45 20 8]]]
; A type test as a pick's condition, its plain argument taken without a
; frame (a get-word, a word, a chain), any other argument through its
; frame; the test's word set to another type test or a function after its
; block was compiled; an argument that raises; a type block put in the
; test's spec refusing one.
tt: func [v /local a b c d e g h] [a: either series? :v [1] [0] b: if integer? :v [2] c: unless any-block? v [3] d: either number? 1 + 2 [4] [5] e: either string? form :v [6] [7] g: if none? :v [8] h: if integer? v [v + 1] reduce [a b c d e g h]]
runs [reduce [tt "ab" tt 12 tt [1] tt none]]
;== [[[[1 none 3 4 6 none none] [0 2 3 4 6 none 13] [1 none none 4 6 none none] [0 none 3 4 6 8 none]] [231 77 23]] [[[1 none 3 4 6 none none] [0 2 3 4 6 none 13] [1 none none 4 6 none none] [0 none 3 4 6 8 none]] [231 77 23]] [[[1 none 3 4 6 none none] [0 2 3 4 6 none 13] [1 none none 4 6 none none] [0 none 3 4 6 8 none]] [231 77 23]]]
runs [ts: :series? b: [either ts x [1] [0]] x: "a" out: copy [] loop 3 [append out do b] ts: :integer? append out do b ts: func [y] [y] append out do b ts: :series? x: 5 append out do b out]
;== [[[1 1 1 0 1 0] [159 61 32]] [[1 1 1 0 1 0] [159 61 32]] [[1 1 1 0 1 0] [159 61 32]]]
runs [zz: 1 b1: [if integer? zz [1]] b2: [if integer? :zz [1]] loop 3 [do b1 do b2] unset 'zz reduce [report-of [do b1] report-of [do b2]]]
;== [[[[300 "[zz [1]]" "report-of" "zz"] [300 "[:zz [1]]" "report-of" ":zz"]] [115 50 24]] [[[300 "[zz [1]]" "report-of" "zz"] [300 "[:zz [1]]" "report-of" ":zz"]] [115 50 24]] [[[300 "[zz [1]]" "report-of" "zz"] [300 "[:zz [1]]" "report-of" ":zz"]] [115 50 24]]]
runs [s: third :integer? f: func [v] [either integer? :v [true] [false]] out: copy [] loop 3 [append out f 1] change/only at s 3 reduce [integer!] append out f 2 append/only out report-of [f "a"] change/only at s 3 reduce [any-type!] append out f "a" out]
;== [[[true true true true [303 "[integer? :v [true] [false]]" "f" "integer?"] false] [182 78 33]] [[true true true true [303 "[integer? :v [true] [false]]" "f" "integer?"] false] [182 78 33]] [[true true true true [303 "[integer? :v [true] [false]]" "f" "integer?"] false] [182 78 33]]]
; A function's call as an argument of a native or action (a STEP_CALL):
; its answer, an op after it or after its last argument; the word set to
; an action, a plain value, or a function taking more or fewer arguments
; after the block was compiled (the next argument not where it was
; compiled); a throw, an error, a break and a return out of it.
fa: func [a b] [join a b]
fb: func [x] [x]
f0: func [] [5]
runs [h: make hash! [] loop 3 [append h fa "k" 1  append h 1] reduce [select h fa "k" 1 head fa "a" 2 reduce fa 1 2 + 3 negate fb 2 * 3 negate f0 + 1 length? fa "ab" "c"]]
;== [[[1 "a2" "15" -6 -6 3] [225 110 39]] [[1 "a2" "15" -6 -6 3] [225 110 39]] [[1 "a2" "15" -6 -6 3] [225 110 39]]]
runs [fc: func [x] [x * 2] b: [negate fc 3] out: copy [] loop 3 [append out do b] fc: :abs append out do b fc: 7 append/only out report-of b fc: func [x y] [x + y] append/only out report-of b fc: func [] [4] append/only out report-of b fc: func [x] [x * 2] append out do b out]
;== [[[-6 -6 -6 -3 none-raised [302 "[fc 3]" "report-of" "fc"] none-raised -6] [271 121 51]] [[-6 -6 -6 -3 none-raised [302 "[fc 3]" "report-of" "fc"] none-raised -6] [271 121 51]] [[-6 -6 -6 -3 none-raised [302 "[fc 3]" "report-of" "fc"] none-raised -6] [271 121 51]]]
runs [fc: func [x] [x * 2] b: [add fc 3 4] out: copy [] loop 3 [append out do b] fc: func [] [10] append out do b fc: func [x y] [x + y] append/only out report-of b fc: func [x] [x * 2] append out do b out]
;== [[[10 10 10 4 [302 "[add fc 3 4]" "report-of" "add"] 10] [225 99 42]] [[10 10 10 4 [302 "[add fc 3 4]" "report-of" "add"] 10] [225 99 42]] [[10 10 10 4 [302 "[add fc 3 4]" "report-of" "add"] 10] [225 99 42]]]
runs [ft: func [x] [if x > 6 [throw x] x] fe: func [x] [10 / x] fbk: func [x] [break/return x] fr: func [x] [negate fq x] fq: func [y] [return y + 1] k: 1 bt: [negate ft k] be: [negate fe k] loop 3 [do bt do be] k: 7 a: catch [do bt] k: 0 reduce [a report-of [do be] loop 2 [negate fbk 7] fr 1]]
;== [[[7 [400 "[10 / x]" "fe" "none"] 7 -2] [227 102 44]] [[7 [400 "[10 / x]" "fe" "none"] 7 -2] [227 102 44]] [[7 [400 "[10 / x]" "fe" "none"] 7 -2] [227 102 44]]]
runs [fg: func [s] [insert tail s "x" s] s: copy "" loop 3 [insert tail fg s "y"] s]
;== [["xyxyxy" [62 28 10]] ["xyxyxy" [62 28 10]] ["xyxyxy" [62 28 10]]]
; A pick's condition word holding none, a logic or another value; a
; condition of one integer op (each comparison, arithmetic, an overflow).
runs [t: func [c /f /local a b d] [a: either c [1] [2] b: if f [3] d: unless c [4] reduce [a b d]] reduce [t none t false t true t 0 t/f "x"]]
;== [[[[2 none 4] [2 none 4] [1 none none] [1 none none] [1 3 none]] [135 37 17]] [[[2 none 4] [2 none 4] [1 none none] [1 none none] [1 3 none]] [135 37 17]] [[[2 none 4] [2 none 4] [1 none none] [1 none none] [1 3 none]] [135 37 17]]]
cmp: func [a b /local c d e g h i j k] [c: either a < b [1] [0] d: either a > b [1] [0] e: either a <= b [1] [0] g: either a >= b [1] [0] h: either a = b [1] [0] i: either a <> b [1] [0] j: either a == b [1] [0] k: either a + b [1] [0] reduce [c d e g h i j k]]
runs [reduce [cmp 1 2 cmp 2 2 cmp 3 2 report-of [cmp 2147483647 1]]]
;== [[[[1 0 1 0 0 1 0 1] [0 0 1 1 1 0 1 1] [0 1 0 1 0 1 0 1] [401 "[a + b [1] [0]]" "cmp" "none"]] [293 85 39]] [[[1 0 1 0 0 1 0 1] [0 0 1 1 1 0 1 1] [0 1 0 1 0 1 0 1] [401 "[a + b [1] [0]]" "cmp" "none"]] [293 85 39]] [[[1 0 1 0 0 1 0 1] [0 0 1 1 1 0 1 1] [0 1 0 1 0 1 0 1] [401 "[a + b [1] [0]]" "cmp" "none"]] [293 85 39]]]
; The condition's op word (< and =, which are compared apart from the
; others) set to another op after the block was compiled: the op it holds
; now compares.
runs [lt: get first [<] eq: get first [=] gt: get first [>] le: get first [<=] f: func [n] [either n < 2 [1] [0]] g: func [n] [either n = 2 [1] [0]] out: copy [] loop 3 [append append out f 1 g 1] set first [<] :gt set first [=] :lt append append out f 1 g 1 append append out f 3 g 3 set first [<] :le set first [=] :gt append append out f 2 g 2 set first [<] :lt set first [=] :eq append append out f 1 g 1 out]
;== [[[1 0 1 0 1 0 0 1 1 0 1 0 1 0] [350 153 66]] [[1 0 1 0 1 0 0 1 1 0 1 0 1 0] [350 153 66]] [[1 0 1 0 1 0 0 1 1 0 1 0 1 0] [350 153 66]]]
; The pick's word set to another shortcut native, or a function, after its
; block was compiled: the walker takes it as that.
runs [ch: :either b: [ch c [1] [2]] c: false out: copy [] loop 3 [append/only out do b] ch: :if append/only out do b ch: :unless append/only out do b ch: func [x y] [y] append/only out do b ch: :either append/only out do b out]
;== [[[2 2 2 [2] [2] [2] 2] [169 62 34]] [[2 2 2 [2] [2] [2] 2] [169 62 34]] [[2 2 2 [2] [2] [2] 2] [169 62 34]]]

; ---- expressions of terms: parens and calls after ops ---------------------------
runs [fib: func [n] [either n < 2 [n] [(fib n - 1) + fib n - 2]] fib 10]
;== [[55 [1617 806 446]] [55 [1617 806 446]] [55 [1617 806 446]]]
; an integer on the left of a call or paren term, the term's value of
; another type, unset, an error or a collection while it runs
runs [hd: func [n] [n / 4] g: func [n] [either n < 1 [n] [2 + hd n]] reduce [g 0 g 2]]
;== [[[0 2.5] [66 29 12]] [[0 2.5] [66 29 12]] [[0 2.5] [66 29 12]]]
runs [hs: func [n] [form n] g: func [n] [either n < 1 [n] [2 + hs n]] report-of [g 0 g 2]]
;== [[[312 "[2 + hs n]" "g" "add"] [86 38 15]] [[312 "[2 + hs n]" "g" "add"] [86 38 15]] [[312 "[2 + hs n]" "g" "add"] [86 38 15]]]
runs [hu: func [n] [print n] g: func [n] [either n < 1 [n] [2 + hu n]] report-of [g 0 g 2]]
;== 2
;== 2
;== 2
;== [[[307 "[2 + hu n]" "g" "none"] [86 38 15]] [[307 "[2 + hu n]" "g" "none"] [86 38 15]] [[307 "[2 + hu n]" "g" "none"] [86 38 15]]]
runs [hr: func [n] [recycle n * 3] g: func [n] [either n < 1 [n] [(n * 1.5) + hr n]] reduce [g 0 g 2]]
;== [[[0 9.0] [69 31 13]] [[0 9.0] [69 31 13]] [[0 9.0] [69 31 13]]]
runs [g: func [n] [either n < 1 [n] [(n + 0.5) * (hd n) + hd n]] reduce [g 0 g 2]]
;== [[[0 1.75] [54 25 12]] [[0 1.75] [54 25 12]] [[0 1.75] [54 25 12]]]
runs [big: 2147483647 g: func [n] [either n < 1 [n] [big + hd 8]] report-of [g 0 g 2]]
;== [[[401 "[big + hd 8]" "g" "none"] [69 30 12]] [[401 "[big + hd 8]" "g" "none"] [69 30 12]] [[401 "[big + hd 8]" "g" "none"] [69 30 12]]]
runs [big: 2147483647 g: func [n] [either n < 1 [n] [(big) + hr 1]] report-of [g 0 g 2]]
;== [[[401 "[(big) + hr 1]" "g" "none"] [71 31 13]] [[401 "[(big) + hr 1]" "g" "none"] [71 31 13]] [[401 "[(big) + hr 1]" "g" "none"] [71 31 13]]]
; arguments that are chains: a word or get-word on the right, a word
; after the chain, two ops, a logic, an overflow, an error, a decimal
runs [out: copy [] f2: func [a b] [append/only out reduce [a b]] n: 5 m: 2 loop 2 [f2 n - 1 m f2 n - m 3 f2 n - :m n < m f2 n * 2 - 1 m f2 n = 5 0] out]
;== [[[[4 2] [3 3] [3 false] [9 2] [true 0] [4 2] [3 3] [3 false] [9 2] [true 0]] [230 97 36]] [[[4 2] [3 3] [3 false] [9 2] [true 0] [4 2] [3 3] [3 false] [9 2] [true 0]] [230 97 36]] [[[4 2] [3 3] [3 false] [9 2] [true 0] [4 2] [3 3] [3 false] [9 2] [true 0]] [230 97 36]]]
runs [n: 5 big: 2147483647 f1: func [a] [a] k: 1 b: [f1 n + k] loop 3 [do b] k: big report-of [do b]]
;== [[[401 "[n + k]" "report-of" "none"] [83 34 17]] [[401 "[n + k]" "report-of" "none"] [83 34 17]] [[401 "[n + k]" "report-of" "none"] [83 34 17]]]
runs [n: 5 f1: func [a] [a] s: 1 b: [f1 n - s] loop 3 [do b] s: "x" report-of [do b]]
;== [[[304 "[n - s]" "report-of" "integer!"] [81 34 17]] [[304 "[n - s]" "report-of" "integer!"] [81 34 17]] [[304 "[n - s]" "report-of" "integer!"] [81 34 17]]]
runs [n: 5 f1: func [a] [a] d: 1 b: [f1 n - d] loop 3 [do b] d: 1.5 do b]
;== [[3.5 [60 24 15]] [3.5 [60 24 15]] [3.5 [60 24 15]]]

; a literal integer on the right of an op after a paren or call term: on
; an integer, a decimal, a comparison, two such ops, a literal decimal or a
; word there instead, an overflow and a zero divisor (their `near`), the
; terms a first paren's; the literal changed to another integer, a decimal,
; the paren to a word holding a decimal after the block was compiled
lf: func [x] [x]
lu: func [n d] [a: n + (n) // 4 b: n * (n) * 3 // 5 c: n + (n) < 20 e: n + (lf n) * 2 g: d * (d) * 2 h: n + (n) * 1.5 k: n - (n) + n m: n + (n) = 14 reduce [a b c e g h k m]]
lp: func [n d] [(d) + 2 (n) * 3 // 5]
lo: func [n big] [x: n - (n) + big + 1]
lz: func [n] [x: n + (n) // 0]
lz2: func [n] [(n) // 0]
runs [reduce [lu 7 2.5 lp 7 0.5 report-of [lo 7 2147483647] report-of [lz 7] report-of [lz2 7]]]
;== [[[[2 2 true 28 12.5 21.0 7 true] 1 [401 "[n - (n) + big]" "lo" "none"] [400 "[n + (n) // 0]" "lz" "none"] [400 "[(n) // 0]" "lz2" "none"]] [161 67 29]] [[[2 2 true 28 12.5 21.0 7 true] 1 [401 "[n - (n) + big]" "lo" "none"] [400 "[n + (n) // 0]" "lz" "none"] [400 "[(n) // 0]" "lz2" "none"]] [161 67 29]] [[[2 2 true 28 12.5 21.0 7 true] 1 [401 "[n - (n) + big]" "lo" "none"] [400 "[n + (n) // 0]" "lz" "none"] [400 "[(n) // 0]" "lz2" "none"]] [161 67 29]]]
runs [n: 7 b: copy [x: n + (n) // 4] out: copy [] loop 3 [append out do b] change at b 6 2 append out do b change at b 6 2.5 append out do b change at b 4 'd d: 3.5 append out do b out]
;== [[[2 2 2 0 1.5 0.5] [142 60 27]] [[2 2 2 0 1.5 0.5] [142 60 27]] [[2 2 2 0 1.5 0.5] [142 60 27]]]

; ---- a word set to terms whose last is a native's call ------------------------
; a word set to terms: a word on the left, a native's or action's call last
; (through a word or a path), a value of another type, an error in its
; argument, the native's word or the left word holding another value, a
; break in the argument, a protected word, the block changed, a function
; call last, the terms alone as a step
runs [n: 0 t: 0 f: "abcdef" loop 3 [n: n + 1 t: t + length? f] reduce [n t]]
;== [[[3 18] [40 14 4]] [[3 18] [40 14 4]] [[3 18] [40 14 4]]]
runs [t: 0 f: "abcdef" loop 3 [t: t + 2 * length? skip f 1] t]
;== [[310 [35 16 4]] [310 [35 16 4]] [310 [35 16 4]]]
runs [t: 1.5 b: [1 2 3] loop 2 [t: t + pick b 2 t: t - index? at b 3] t]
;== [[-0.5 [36 14 3]] [-0.5 [36 14 3]] [-0.5 [36 14 3]]]
runs [t: 0 b: [1 2] loop 3 [t: t + round/down 2.7 t: t + length? copy/deep b] t]
;== [[12 [260 112 37]] [12 [260 112 37]] [12 [260 112 37]]]
runs [t: 0 f: "ab" report-of [loop 2 [t: t + copy/part f 1]]]
;== [[[312 "[t + copy/part f 1]" "report-of" "add"] [40 16 5]] [[312 "[t + copy/part f 1]" "report-of" "add"] [40 16 5]] [[312 "[t + copy/part f 1]" "report-of" "add"] [40 16 5]]]
runs [t: 0 f: "ab" report-of [loop 2 [t: t + length? 5]]]
;== [[[303 "[length? 5]" "report-of" "length?"] [39 16 5]] [[303 "[length? 5]" "report-of" "length?"] [39 16 5]] [[303 "[length? 5]" "report-of" "length?"] [39 16 5]]]
runs [t: 0 f: "abc" ln: :length? b: [t: t + ln f] loop 3 [do b] ln: 10 do b t]
;== [[19 [44 15 8]] [19 [44 15 8]] [19 [44 15 8]]]
runs [t: 0 f: "abc" b: [t: t + length? f] loop 3 [do b] t: func [] [100] report-of [do b]]
;== [[none-raised [70 30 15]] [none-raised [70 30 15]] [none-raised [70 30 15]]]
runs [t: 0 f: "abc" b: [t: t + length? f] loop 3 [do b] t: "x" report-of [do b]]
;== [[[312 "[t + length? f]" "report-of" "add"] [63 26 11]] [[312 "[t + length? f]" "report-of" "add"] [63 26 11]] [[312 "[t + length? f]" "report-of" "add"] [63 26 11]]]
runs [t: 0 f: "abc" c: false loop 3 [t: t + length? either c [break] [f] c: t > 5] t]
;== [[6 [46 16 7]] [6 [46 16 7]] [6 [46 16 7]]]
runs [t: 0 f: "abc" protect 't r: report-of [loop 2 [t: t + length? f]] unprotect 't r]
;== [[[325 "[t: t + length? f]" "report-of" "t:"] [45 18 5]] [[325 "[t: t + length? f]" "report-of" "t:"] [45 18 5]] [[325 "[t: t + length? f]" "report-of" "t:"] [45 18 5]]]
runs [t: 0 f: "abc" b: [t: t + length? f] loop 2 [do b] poke b 4 'index? do b t]
;== [[7 [38 14 6]] [3 [38 14 6]] [3 [38 14 6]]]
runs [t: 0 g: func [x] [x * 2] loop 3 [t: t + g 1 + 1] t]
;== [[12 [52 24 10]] [12 [52 24 10]] [12 [52 24 10]]]
runs [t: 0 f: "abc" loop 3 [t + length? f] t]
;== [[0 [23 10 4]] [0 [23 10 4]] [0 [23 10 4]]]
; the native's word given another native between runs; an error in its
; argument after passes that took it
runs [t: 0 f: "abc" ln: :length? b: [t: t + ln f] loop 3 [do b] ln: :index? do b t]
;== [[10 [44 16 8]] [10 [44 16 8]] [10 [44 16 8]]]
runs [t: 0 f: "abc" r: report-of [loop 3 [t: t + length? either t > 3 [5] [f]]] reduce [r t]]
;== [[[[303 "[length? either t > 3]" "report-of" "length?"] 6] [67 27 10]] [[[303 "[length? either t > 3]" "report-of" "length?"] 6] [67 27 10]] [[[303 "[length? either t > 3]" "report-of" "length?"] 6] [67 27 10]]]

; ---- calls of natives and actions: paths with a refinement, set words, index moves
runs [b: copy [] loop 3 [append/only b [1]] b]
;== [[[[1] [1] [1]] [49 20 10]] [[[1] [1] [1]] [49 20 10]] [[[1] [1] [1]] [49 20 10]]]
runs [h: func [s /local t] [t: length? s t + 1] h "abc"]
;== [[4 [32 14 5]] [4 [32 14 5]] [4 [32 14 5]]]
runs [q: none loop 2 [q: tail "abc"] index? q]
;== [[4 [19 7 3]] [4 [19 7 3]] [4 [19 7 3]]]

; ---- returns, breaks and errors met in compiled steps ---------------------------
runs [e: func [n] [unless n > 2 [n + 100]] reduce [e 1 e 5]]
;== [[[101 none] [41 19 7]] [[101 none] [41 19 7]] [[101 none] [41 19 7]]]
runs [k: func [n] [if n = 1 [return "one"] n * 3] reduce [k 1 k 2]]
;== [[["one" 6] [43 20 7]] [["one" 6] [43 20 7]] [["one" 6] [43 20 7]]]

; ---- handed back: the block changed, a protected word, a word holding another value
runs [chg: false c: [a: 1 if chg [poke c 2 10] a: a + 1 a] loop 3 [do c] chg: true reduce [do c do c]]
;== [[[2 11] [80 22 11]] [[11 11] [80 22 11]] [[11 11] [80 22 11]]]
runs [pv: 1 b: [pv: pv + 1] loop 3 [do b] protect 'pv r: report-of [do b] unprotect 'pv r]
;== [[[325 "[pv: pv + 1]" "report-of" "pv:"] [61 24 11]] [[325 "[pv: pv + 1]" "report-of" "pv:"] [61 24 11]] [[325 "[pv: pv + 1]" "report-of" "pv:"] [61 24 11]]]
runs [loop 3 [either true [break] [1]] 'done]
;== [[done [15 6 3]] [done [15 6 3]] [done [15 6 3]]]
; A condition that is a call and puts an op after the blocks: the blocks are
; taken as the walker takes them then, not as they were compiled.
runs [s: copy [] x: [0] b: copy [either tail? insert tail s x [1] [2]] loop 3 [do b] s: b x: [+ 1] report-of [do b]]
;== [[[312 "[[2] + 1]" "report-of" "add"] [87 37 14]] [[312 "[[2] + 1]" "report-of" "add"] [87 37 14]] [[312 "[[2] + 1]" "report-of" "add"] [87 37 14]]]
; The chosen block puts an op after the blocks: it takes the pick's value.
runs [s: [] n: 0 b: copy [either tail? s [if n = 3 [append b [+ 1]] 1] [2]] out: copy [] loop 3 [n: n + 1 append out do b] out]
;== [[[1 1 2] [111 45 19]] [[1 1 2] [111 45 19]] [[1 1 2] [111 45 19]]]
runs [k: 1 b: [x: 1 + k] loop 3 [do b] k: none r: report-of [do b] r]
;== [[[312 "[1 + k]" "report-of" "add"] [59 22 11]] [[312 "[1 + k]" "report-of" "add"] [59 22 11]] [[312 "[1 + k]" "report-of" "add"] [59 22 11]]]
runs [r: report-of [y: (1 + 2) * none] r]
;== [[[312 "[(1 + 2) * none]" "report-of" "multiply"] [35 15 5]] [[312 "[(1 + 2) * none]" "report-of" "multiply"] [35 15 5]] [[312 "[(1 + 2) * none]" "report-of" "multiply"] [35 15 5]]]
runs [k: 1 b: [(1 + 2) * k] loop 3 [do b] k: none r: report-of [do b] r]
;== [[[312 "[(1 + 2) * k]" "report-of" "multiply"] [63 26 15]] [[312 "[(1 + 2) * k]" "report-of" "multiply"] [63 26 15]] [[312 "[(1 + 2) * k]" "report-of" "multiply"] [63 26 15]]]
runs [m: func [x] [x + 1] a1: m 4 m: func [x] [x * 10] a2: m 4 reduce [a1 a2]]
;== [[[5 40] [58 24 9]] [[5 40] [58 24 9]] [[5 40] [58 24 9]]]
runs [w: 5 v: [w + 1] loop 3 [r1: do v] w: "s" r2: report-of [do v] reduce [r1 r2]]
;== [[[6 [312 "[w + 1]" "report-of" "add"]] [61 23 11]] [[6 [312 "[w + 1]" "report-of" "add"]] [61 23 11]] [[6 [312 "[w + 1]" "report-of" "add"]] [61 23 11]]]

; ---- more shapes ---------------------------------------------------------------
runs [s: copy "ab" loop 2 [insert tail s length? s] s]
;== [["ab23" [23 11 3]] ["ab23" [23 11 3]] ["ab23" [23 11 3]]]
runs [z: 0 loop 4 [z: z + either odd? z [1] [2]] z]
;== [[8 [44 16 9]] [8 [44 16 9]] [8 [44 16 9]]]
runs [loop 3 [1 + (2 * 3) + 4]]
;== [[11 [24 13 7]] [11 [24 13 7]] [11 [24 13 7]]]
runs [o: make object! [n: 2 f: func [x] [x * n]] o/f 21]
;== [[42 [35 14 6]] [42 [35 14 6]] [42 [35 14 6]]]
runs [p: func [/local i] [i: 0 while [i < 5] [i: i + 1] i] p]
;== [[5 [59 24 16]] [5 [59 24 16]] [5 [59 24 16]]]

; ---- chosen blocks and parens entered from the runner ---------------------------
runs [o: make object! [n: 0] loop 2 [either true [o/n: o/n + 1 o/n] [0]] o/n]
;== [[2 [32 9 6]] [2 [32 9 6]] [2 [32 9 6]]]
runs [t: [either true [append third t 7 1] [0]] do t do t length? third t]
;== [[7 [54 21 9]] [9 [58 21 9]] [11 [62 21 9]]]
runs [c: true b: [1 + (if c [2])] loop 3 [set/any 'a either true [] [1] set/any 'e if true [] do b] c: false reduce [get/any 'a get/any 'e report-of [do b]]]
;== [[[unset unset [312 "[1 + (if c [2])]" "report-of" "add"]] [107 41 24]] [[unset unset [312 "[1 + (if c [2])]" "report-of" "add"]] [107 41 24]] [[unset unset [312 "[1 + (if c [2])]" "report-of" "add"]] [107 41 24]]]
runs [k2: func [n] [either n > 1 [x: n return n * 2 x] [0]] reduce [k2 3 k2 0]]
;== [[[6 0] [47 20 8]] [[6 0] [47 20 8]] [[6 0] [47 20 8]]]
runs [k: 1 b: [either true [x: 1 x + k] [0]] loop 3 [do b] k: none r: report-of [do b] r]
;== [[[312 "[x + k]" "report-of" "add"] [79 26 15]] [[312 "[x + k]" "report-of" "add"] [79 26 15]] [[312 "[x + k]" "report-of" "add"] [79 26 15]]]
runs [loop 3 [if true [x: 1 break x]] 'done]
;== [[done [16 6 3]] [done [16 6 3]] [done [16 6 3]]]
runs [qq: [1] pp: [(first qq) + 1] loop 3 [do pp] qq: pp r: report-of [do pp] r]
;== [[[312 "[(first qq) + 1]" "report-of" "add"] [63 26 15]] [[312 "[(first qq) + 1]" "report-of" "add"] [63 26 15]] [[312 "[(first qq) + 1]" "report-of" "add"] [63 26 15]]]

; ---- head and tail as arguments, taken at once when nothing in them can fail ----
runs [s: "abc" b: copy [] loop 2 [insert tail b index? tail s] b]
;== [[[4 4] [27 13 3]] [[4 4] [27 13 3]] [[4 4] [27 13 3]]]
runs [s: copy "" b: [insert tail s "x"] loop 3 [do b] s: 12 r: report-of [do b] r]
;== [[[303 {[tail s "x"]} "report-of" "tail"] [63 27 11]] [[303 {[tail s "x"]} "report-of" "tail"] [63 27 11]] [[303 {[tail s "x"]} "report-of" "tail"] [63 27 11]]]
runs [t: copy [] b: [append tail t 1] loop 3 [do b] t: make object! [a: 1] r: report-of [do b] r]
;== [[[303 "[tail t 1]" "report-of" "tail"] [94 40 18]] [[303 "[tail t 1]" "report-of" "tail"] [94 40 18]] [[303 "[tail t 1]" "report-of" "tail"] [94 40 18]]]
runs [r: report-of [s: copy "ab" insert tail s + 1 "x"] r]
;== [[[312 {[s + 1 "x"]} "report-of" "add"] [37 17 4]] [[312 {[s + 1 "x"]} "report-of" "add"] [37 17 4]] [[312 {[s + 1 "x"]} "report-of" "add"] [37 17 4]]]
runs [x: next "abc" loop 3 [a: index? head x b: index? tail x c: first head x] reduce [a b c]]
;== [[[1 4 #"a"] [53 24 4]] [[1 4 #"a"] [53 24 4]] [[1 4 #"a"] [53 24 4]]]
runs [tl: :tail b: copy "q" ff: does [insert tl b "z"] ff ff tl: func [v] [head v] ff tl: :tail b]
;== [["zqzz" [57 24 9]] ["zqzz" [57 24 9]] ["zqzz" [57 24 9]]]

; ---- head and tail noted only for types that move by index; an op after them; an argument that takes more cells than compiled
runs [b: copy [] r: report-of [loop 2 [insert tail b tail "ab" = ""]] reduce [b r]]
;== [[[[] [303 {[tail "ab" = ""]} "report-of" "tail"]] [45 20 5]] [[[] [303 {[tail "ab" = ""]} "report-of" "tail"]] [45 20 5]] [[[] [303 {[tail "ab" = ""]} "report-of" "tail"]] [45 20 5]]]
runs [b: copy [1 2 3] g: :length? ff: does [poke b g "ab" 9] ff ff g: func [x y] [1] r: report-of [ff] reduce [b r]]
;== [[[[1 9 3] [302 {[poke b g "ab" 9]} "ff" "poke"]] [84 34 12]] [[[1 9 3] [302 {[poke b g "ab" 9]} "ff" "poke"]] [84 34 12]] [[[1 9 3] [302 {[poke b g "ab" 9]} "ff" "poke"]] [84 34 12]]]
runs [b: copy [1 2 3] g: :length? ff: does [poke b g "ab" 9] ff ff g: func [x] [3] ff b]
;== [[[1 9 9] [57 23 9]] [[1 9 9] [57 23 9]] [[1 9 9] [57 23 9]]]
runs [p: system/ports/output hd: func [v] [type? head v] tp: func [v] [type? tail v] reduce [hd "ab" hd p hd "cd" hd p tp "ab" tp p tp [1] tp p]]
;== [[[string! port! string! port! string! port! block! port!] [88 44 15]] [[string! port! string! port! string! port! block! port!] [88 44 15]] [[string! port! string! port! string! port! block! port!] [88 44 15]]]
runs [p: system/ports/output hd: func [v] [length? head v] tp: func [v] [index? tail v] reduce [hd "ab" report-of [hd p] hd "cd" tp "ab" report-of [tp p] tp [1]]]
;== [[[2 none-raised 2 3 none-raised 2] [100 48 19]] [[2 none-raised 2 3 none-raised 2] [100 48 19]] [[2 none-raised 2 3 none-raised 2] [100 48 19]]]

; ---- plain arguments (chains, head or tail of one) after an argument that runs code: a word it sets, a collection, the callee replaced
runs [b: copy [1 2 3] loop 3 [x: 1 poke b do [x: 3 2] x] b]
;== [[[1 3 3] [43 11 7]] [[1 3 3] [43 11 7]] [[1 3 3] [43 11 7]]]
runs [b: copy [1 2 3] loop 3 [s: "ab" poke b do [s: "xyz" 1] tail s poke b 2 do [recycle 1] head s] reduce [b index? b/1]]
;== [[[["" 1 3] 4] [77 28 10]] [[["" 1 3] 4] [77 28 10]] [[["" 1 3] 4] [77 28 10]]]
runs [b: copy [1 2 3] loop 3 [x: 1 poke b do [x: 'a 2] x] b]
;== [[[1 a 3] [43 11 7]] [[1 a 3] [43 11 7]] [[1 a 3] [43 11 7]]]
runs [b: copy [1 2 3] pk: :poke loop 3 [poke: :pk poke b 1 do [poke: func [a b c] [a] 5] poke b 2 7] poke: :pk b]
;== [[[5 2 3] [113 38 19]] [[5 2 3] [113 38 19]] [[5 2 3] [113 38 19]]]

; ---- conditions that are calls: a throw, a value the condition does not take ----
runs [reduce [catch [loop 2 [either throw 5 [1] [2]]] report-of [loop 2 [either length? [] [1] [2]]]]]
;== [[[5 none-raised] [42 18 10]] [[5 none-raised] [42 18 10]] [[5 none-raised] [42 18 10]]]
runs [r: report-of [loop 2 [if prin "" [1]]] r]
;== [[[302 {[if prin "" [1]]} "report-of" "if"] [36 16 5]] [[302 {[if prin "" [1]]} "report-of" "if"] [36 16 5]] [[302 {[if prin "" [1]]} "report-of" "if"] [36 16 5]]]
runs [r: report-of [loop 2 [either do [] [1] [2]]] r]
;== [[[302 "[either do [] [1] [2]]" "report-of" "either"] [36 16 6]] [[302 "[either do [] [1] [2]]" "report-of" "either"] [36 16 6]] [[302 "[either do [] [1] [2]]" "report-of" "either"] [36 16 6]]]

; ---- a call's argument types noted at the call: a type not noted, a type block or spec changed
runs [f: func [v] [length? v] reduce [f "ab" f [1 2 3] report-of [f 12] f "abc"]]
;== [[[2 3 [303 "[length? v]" "f" "length?"] 3] [65 30 11]] [[2 3 [303 "[length? v]" "f" "length?"] 3] [65 30 11]] [[2 3 [303 "[length? v]" "f" "length?"] 3] [65 30 11]]]
runs [tb: select third :length? 'series sv: copy tb f: func [v] [length? v] loop 3 [a: f "ab"] clear tb append tb integer! r: report-of [f "ab"] clear tb append tb sv reduce [a r f "abc"]]
;== [[[2 [303 "[length? v]" "f" "length?"] 3] [114 48 19]] [[2 [303 "[length? v]" "f" "length?"] 3] [114 48 19]] [[2 [303 "[length? v]" "f" "length?"] 3] [114 48 19]]]
runs [sp: third :length? f: func [v] [length? v] loop 3 [a: f "ab"] insert sp "moved" b: f "abc" remove sp reduce [a b f "abcd"]]
;== [[[2 3 4] [64 26 12]] [[2 3 4] [64 26 12]] [[2 3 4] [64 26 12]]]
runs [f: func [s] [insert tail s 1 head s] r: reduce [f copy [] f copy "x" report-of [f 12]] r]
;== [[[[1] "x1" [303 "[tail s 1 head s]" "f" "tail"]] [74 35 10]] [[[1] "x1" [303 "[tail s 1 head s]" "f" "tail"]] [74 35 10]] [[[1] "x1" [303 "[tail s 1 head s]" "f" "tail"]] [74 35 10]]]
runs [f: func [s] [insert tail s 1] loop 3 [f copy []] tb: select third :tail 'series sv: copy tb clear tb insert tb integer! r: report-of [f copy []] clear tb insert tb sv r]
;== [[[303 "[tail s 1]" "f" "tail"] [97 45 14]] [[303 "[tail s 1]" "f" "tail"] [97 45 14]] [[303 "[tail s 1]" "f" "tail"] [97 45 14]]]
; a native's spec given another type block after its note, then that block grown and cut: each note taken before goes stale
runs [f: func [s] [insert tail s 1] loop 3 [f copy []] sp: third :tail i: index? find sp block! tb: pick sp i poke sp i [integer!] r: report-of [f copy []] poke sp i tb reduce [r f copy [2]]]
;== [[[[303 "[tail s 1]" "f" "tail"] []] [108 49 15]] [[[303 "[tail s 1]" "f" "tail"] []] [108 49 15]] [[[303 "[tail s 1]" "f" "tail"] []] [108 49 15]]]
runs [g: func [s] [index? s] loop 3 [g "a"] sp: third :index? i: index? find sp block! tb: pick sp i poke sp i copy [integer!] r: report-of [g "b"] append pick sp i string! n: g next "cd" m: report-of [g [1]] remove back tail pick sp i e: report-of [g "ef"] poke sp i tb reduce [r n m e g [1]]]
;== [[[[303 "[index? s]" "g" "index?"] 2 [303 "[index? s]" "g" "index?"] [303 "[index? s]" "g" "index?"] 1] [178 77 26]] [[[303 "[index? s]" "g" "index?"] 2 [303 "[index? s]" "g" "index?"] [303 "[index? s]" "g" "index?"] 1] [178 77 26]] [[[303 "[index? s]" "g" "index?"] 2 [303 "[index? s]" "g" "index?"] [303 "[index? s]" "g" "index?"] 1] [178 77 26]]]
runs [f: func [v] [insert tail copy [] v] reduce [f 1 report-of [f ()] catch [f throw 7] f "z"]]
;== [[[[] [302 "[f ()]" "report-of" "f"] 7 []] [70 34 11]] [[[] [302 "[f ()]" "report-of" "f"] 7 []] [70 34 11]] [[[] [302 "[f ()]" "report-of" "f"] 7 []] [70 34 11]]]
runs [f: func [v] [length? v] tb: select third :length? 'series sv: copy tb loop 3 [a: reduce [f "ab" f [1]]] clear tb append tb block! r: reduce [f [2 3] report-of [f "ab"]] clear tb append tb sv reduce [a r report-of [f 12]]]
;== [[[[2 1] [2 [303 "[length? v]" "f" "length?"]] [303 "[length? v]" "f" "length?"]] [160 70 26]] [[[2 1] [2 [303 "[length? v]" "f" "length?"]] [303 "[length? v]" "f" "length?"]] [160 70 26]] [[[2 1] [2 [303 "[length? v]" "f" "length?"]] [303 "[length? v]" "f" "length?"]] [160 70 26]]]

; ---- a pick as a native's argument, its chosen block a native's call (the base library's append): the refinement given or not, an error, the chosen call's word replaced, a throw, a break and a collection in its argument, the condition a call whose native is replaced
runs [ap: func [series [series! port!] value /only] [head either only [insert/only tail series :value] [insert tail series :value]] s: copy [] reduce [ap s 1 ap/only s [2] ap s [3] ap copy "ab" "c" report-of [ap none 1] s]]
;== [[[[1 [2] 3] [1 [2] 3] [1 [2] 3] "abc" [303 "[ap none 1]" "report-of" "ap"] [1 [2] 3]] [104 45 15]] [[[1 [2] 3] [1 [2] 3] [1 [2] 3] "abc" [303 "[ap none 1]" "report-of" "ap"] [1 [2] 3]] [104 45 15]] [[[1 [2] 3] [1 [2] 3] [1 [2] 3] "abc" [303 "[ap none 1]" "report-of" "ap"] [1 [2] 3]] [104 45 15]]]
runs [ins: :insert ap: func [s v] [head either v [ins tail s v] [s]] s: copy "" loop 3 [ap s "x"] ins: func [a b] [a] r: copy ap s "y" ins: :insert reduce [r ap s "z" ap s none]]
;== [[["xxx" "xxxz" "xxxz"] [129 51 23]] [["xxx" "xxxz" "xxxz"] [129 51 23]] [["xxx" "xxxz" "xxxz"] [129 51 23]]]
runs [ap: func [s v] [head either v [insert tail s do v] [s]] s: copy [] reduce [catch [ap s [throw 3]] loop 2 [ap s [break]] ap s [recycle 4] report-of [ap s [1 / 0]] s]]
;== [[[3 unset [4] [400 "[1 / 0]" "ap" "none"] [4]] [117 53 21]] [[3 unset [4] [400 "[1 / 0]" "ap" "none"] [4]] [117 53 21]] [[3 unset [4] [400 "[1 / 0]" "ap" "none"] [4]] [117 53 21]]]
runs [sq: :series? g: func [v] [head either sq :v [insert tail v 1] [v]] loop 3 [g copy []] sq: func [x] [false] r: g copy [] sq: :series? reduce [r g copy "a" report-of [g 5]]]
;== [[[[] "a1" [303 "[head either sq :v [insert tail v 1]]" "g" "head"]] [149 68 26]] [[[] "a1" [303 "[head either sq :v [insert tail v 1]]" "g" "head"]] [149 68 26]] [[[] "a1" [303 "[head either sq :v [insert tail v 1]]" "g" "head"]] [149 68 26]]]
; head or tail of a pick: a type that does not move by index (a port), types by turns, an error, a throw among the arguments
runs [p: system/ports/output hq: func [v] [head either true [v] [v]] reduce [type? hq "ab" type? hq p index? hq next "cd" type? hq p report-of [hq 5] type? hq [1] hq tail "xy"]]
;== [[[string! port! 1 port! [303 "[head either true [v] [v]]" "hq" "head"] block! "xy"] [114 50 21]] [[string! port! 1 port! [303 "[head either true [v] [v]]" "hq" "head"] block! "xy"] [114 50 21]] [[string! port! 1 port! [303 "[head either true [v] [v]]" "hq" "head"] block! "xy"] [114 50 21]]]
runs [hq: func [v c] [tail either c [v] [next v]] reduce [index? hq "ab" true index? hq "abc" false catch [hq "a" throw 4] report-of [hq 1.5 true]]]
;== [[[3 4 4 [303 "[tail either c [v] [next v]]" "hq" "tail"]] [85 37 14]] [[3 4 4 [303 "[tail either c [v] [next v]]" "hq" "tail"]] [85 37 14]] [[3 4 4 [303 "[tail either c [v] [next v]]" "hq" "tail"]] [85 37 14]]]
; a pick's native with a block's type block cut, or its spec given another: the next call checks again
runs [et: last third :either f: func [c] [either c [1] [2]] a: reduce [f true f false] remove find et block! r: error? try [f true] insert tail et block! reduce [a r f false]]
;== [[[[1 2] true 2] [75 29 12]] [[[1 2] true 2] [75 29 12]] [[[1 2] true 2] [75 29 12]]]
runs [sp: third :if g: func [c] [if c [1]] a: reduce [g true g false] it: pick sp 4 poke sp 4 reduce [integer!] r: report-of [g true] poke sp 4 it reduce [a r g true]]
;== [[[[1 none] [303 "[if c [1]]" "g" "if"] 1] [94 36 13]] [[[1 none] [303 "[if c [1]]" "g" "if"] 1] [94 36 13]] [[[1 none] [303 "[if c [1]]" "g" "if"] 1] [94 36 13]]]
; calls traced from a condition that is a call: the chosen block's calls are traced
ctr: func [s c] [head either do c [insert tail s 1] [s]]
ctr copy [] [true] ctr copy [] [true]
print mold ctr copy [] [trace/function true true]
;== insert
;==   tail
;== [1]
trace/function false
;== trace
; calls traced from an argument before a pick: the pick's call is traced
pk: func [b c] [poke b do c either true [2] [3] b]
pk copy [1 2 3] [1] pk copy [1 2 3] [1]
print mold pk copy [1 2 3] [trace/function true 1]
;== either
;== [2 2 3]
trace/function false
;== trace
; calls traced at a pick whose chosen block is a sum of a paren's call and a call: each call is traced
tq: func [n] [either n < 1 [0] [(tq n - 1) + tm n - 1]]
tm: func [n] [either n < 1 [0] [1 + tq n - 1]]
tq 2 tq 2
trace/function true
print tq 2
;== print
;==   tq
;==     either
;==       tq
;==         either
;==           tq
;==             either
;==           tm
;==             either
;==       tm
;==         either
;==           tq
;==             either
;== 1
trace/function false
;== trace

; ---- a function body that drops the last word holding its function and collects ----
runs [h: func [s] [h: none loop 3 [make block! 100] recycle append s "d" s] h copy "abc"]
;== [["abcd" [56 23 10]] ["abcd" [56 23 10]] ["abcd" [56 23 10]]]
runs [k: func [n] [either n > 0 [k: none recycle n - 1] [n]] k 3]
;== [[2 [37 16 6]] [2 [37 16 6]] [2 [37 16 6]]]

; ---- function bodies whose first step runs code: steps after it, a return or throw in it, a body it changes ----
runs [f: func [b] [append b 1 append b 2 length? b] reduce [f copy [] f copy [9]]]
;== [[[2 3] [85 38 14]] [[2 3] [85 38 14]] [[2 3] [85 38 14]]]
runs [p: func [n] [if n > 0 [n: n * 2] n + 1] reduce [p 3 p -1]]
;== [[[7 0] [46 21 7]] [[7 0] [46 21 7]] [[7 0] [46 21 7]]]
runs [h: func [] [return 5 99] h]
;== [[5 [28 13 5]] [5 [28 13 5]] [5 [28 13 5]]]
runs [g: func [] [append second :g [k: k + 1] k] k: 0 reduce [g g g second :g]]
;== [[[1 3 6 [append second :g [k: k + 1] k k: k + 1 k: k + 1 k: k + 1]] [94 40 13]] [[1 3 6 [append second :g [k: k + 1] k k: k + 1 k: k + 1 k: k + 1]] [94 40 13]] [[1 3 6 [append second :g [k: k + 1] k k: k + 1 k: k + 1 k: k + 1]] [94 40 13]]]
runs [q: func [] [clear second :q 7] reduce [q q]]
;== [[[[] unset] [32 16 6]] [[[] unset] [32 16 6]] [[[] unset] [32 16 6]]]
runs [e: func [] [throw 4 5] catch [e]]
;== [[4 [30 14 6]] [4 [30 14 6]] [4 [30 14 6]]]
runs [r: func [n] [either n > 1 [n * r n - 1] [1] ] r 5]
;== [[120 [69 34 14]] [120 [69 34 14]] [120 [69 34 14]]]

; ---- loop bodies with no steps: the entry counted, unset; a body that gains steps ----
runs [loop 5 [] 'done]
;== [[done [10 4 6]] [done [10 4 6]] [done [10 4 6]]]
runs [set/any 'r loop 4 [] unset? get/any 'r]
;== [[true [14 7 5]] [true [14 7 5]] [true [14 7 5]]]
runs [loop 4 next [1]]
;== [[unset [10 5 5]] [unset [10 5 5]] [unset [10 5 5]]]
runs [b: copy [] k: 0 n: 0 while [if 4 = k: k + 1 [append b [n: n + 1]] k < 8] b n]
;== [[4 [105 46 19]] [4 [105 46 19]] [4 [105 46 19]]]
runs [b: copy [] k: 0 while [if 4 = k: k + 1 [append b [break]] k < 8] b k]
;== [[4 [60 27 12]] [4 [60 27 12]] [4 [60 27 12]]]
runs [k: 0 until [k: k + 1 loop 3 [] k > 4] k]
;== [[5 [51 19 21]] [5 [51 19 21]] [5 [51 19 21]]]

; ---- loop bodies of more than one step: the ops run in the pass, the walker for the rest ----
runs [b: copy [] v: 1 loop 5 [v: v * 3 + 1 // 7  append b v] b]
;== [[[4 6 5 2 0] [100 45 16]] [[4 6 5 2 0] [100 45 16]] [[4 6 5 2 0] [100 45 16]]]
runs [b: copy [] loop 3 [append b 1  append b 2] b]
;== [[[1 2 1 2 1 2] [85 35 16]] [[1 2 1 2 1 2] [85 35 16]] [[1 2 1 2 1 2] [85 35 16]]]
runs [b: copy [] x: 0 loop 3 [append b x  x: x + 1] reduce [b x]]
;== [[[[0 1 2] 3] [63 24 10]] [[[0 1 2] 3] [63 24 10]] [[[0 1 2] 3] [63 24 10]]]
runs [b: copy [] d: 1.5 loop 3 [d: d + 1  append b d] b]
;== [[[2.5 3.5 4.5] [60 23 10]] [[2.5 3.5 4.5] [60 23 10]] [[2.5 3.5 4.5] [60 23 10]]]
runs [x: 0 loop 5 [x: x + 1  if x = 3 [break]] x]
;== [[3 [34 14 5]] [3 [34 14 5]] [3 [34 14 5]]]
runs [x: 0 reduce [loop 5 [x: x + 1  if x = 3 [break/return x * 10]] x]]
;== [[[30 3] [38 16 5]] [[30 3] [38 16 5]] [[30 3] [38 16 5]]]
runs [r: report-of [loop 3 [x: 1 + 1  append 5 6]] r]
;== [[[303 "[append 5 6]" "report-of" "append"] [38 16 5]] [[303 "[append 5 6]" "report-of" "append"] [38 16 5]] [[303 "[append 5 6]" "report-of" "append"] [38 16 5]]]
runs [b: copy [] s: 0 foreach v [1 2 3] [s: s + v  append b s] b]
;== [[[1 3 6] [60 23 10]] [[1 3 6] [60 23 10]] [[1 3 6] [60 23 10]]]
runs [k: 0 n: 0 body: copy [k: k + 1  if k = 3 [append body [n: n + 10]]] loop 6 body reduce [k n]]
;== [[[6 40] [86 33 10]] [[6 40] [86 33 10]] [[6 40] [86 33 10]]]
runs [k: 0 body: copy [k: k + 1  if k = 2 [clear body]] loop 5 body k]
;== [[2 [31 12 7]] [2 [31 12 7]] [2 [31 12 7]]]
runs [b: copy [] k: 0 while [k < 4] [k: k + 1  append b k] b]
;== [[[1 2 3 4] [85 34 18]] [[1 2 3 4] [85 34 18]] [[1 2 3 4] [85 34 18]]]
runs [x: 0 loop 4 [x: x + 1  x] ]
;== [[4 [27 8 5]] [4 [27 8 5]] [4 [27 8 5]]]
runs [o: make object! [n: 0] x: 0 loop 3 [x: x + 1  o/n: o/n + x] o/n]
;== [[6 [36 11 5]] [6 [36 11 5]] [6 [36 11 5]]]
; runs of plain steps: a later step's word protected or holding other data,
; a step that runs code between them, a break or throw after them, the body
; changed between passes or by its own step
runs [a: 0 c: 0 b: [a: a + 1 c: c + 1 a] loop 3 [do b] protect 'c r: report-of [do b] unprotect 'c reduce [r a c]]
;== [[[[325 "[c: c + 1 a]" "report-of" "c:"] 4 3] [82 29 11]] [[[325 "[c: c + 1 a]" "report-of" "c:"] 4 3] [82 29 11]] [[[325 "[c: c + 1 a]" "report-of" "c:"] 4 3] [82 29 11]]]
runs [a: 0 c: 0 b: [a: a + 1 c: c + 1 a] loop 3 [do b] c: "x" r: report-of [do b] reduce [r a c]]
;== [[[[312 "[c + 1 a]" "report-of" "add"] 4 "x"] [80 27 11]] [[[312 "[c + 1 a]" "report-of" "add"] 4 "x"] [80 27 11]] [[[312 "[c + 1 a]" "report-of" "add"] 4 "x"] [80 27 11]]]
runs [a: 0 c: 0 s: copy [] loop 3 [a: a + 1 append s a c: c + a d: c * 2] reduce [a c d s]]
;== [[[3 6 12 [1 2 3]] [85 30 10]] [[3 6 12 [1 2 3]] [85 30 10]] [[3 6 12 [1 2 3]] [85 30 10]]]
runs [a: 0 c: 0 loop 3 [a: a + 1 c: c + 1 if c = 2 [break] a: a + 10] reduce [a c]]
;== [[[12 2] [41 15 4]] [[12 2] [41 15 4]] [[12 2] [41 15 4]]]
runs [a: 0 c: 0 r: catch [loop 3 [a: a + 1 throw c: c + 5]] reduce [r a c]]
;== [[[5 1 5] [28 9 3]] [[5 1 5] [28 9 3]] [[5 1 5] [28 9 3]]]
runs [a: 0 c: 0 b: copy [a: a + 1 c: c + 1] loop 3 [do b] b/4: 'a do b reduce [a c]]
;== [[[6 4] [54 18 8]] [[6 4] [54 18 8]] [[6 4] [54 18 8]]]
runs [a: 0 c: 0 body: copy [a: a + 1 c: c + 1 poke body 8 5 c: c + 1] loop 3 body reduce [a c body]]
;== [[[3 14 [a: a + 1 c: c + 5 poke body 8 5 c: c + 1]] [60 18 4]] [[3 14 [a: a + 1 c: c + 5 poke body 8 5 c: c + 1]] [60 18 4]] [[3 14 [a: a + 1 c: c + 5 poke body 8 5 c: c + 1]] [60 18 4]]]

; ---- repeat's counting passes: a whole-step body run pass after pass, the counter stepped between ----
runs [x: 0 reduce [repeat i 25 [x: x + i // 3] x]]
;== [[[1 1] [114 55 26]] [[1 1] [114 55 26]] [[1 1] [114 55 26]]]
runs [x: 0 repeat i 12 [x: :i] x]
;== [[12 [36 4 13]] [12 [36 4 13]] [12 [36 4 13]]]
runs [repeat i 300 [i: i * 2 - 1]]
;== [[511 [45 22 10]] [511 [45 22 10]] [511 [45 22 10]]]
runs [repeat i 2147483647 [i: i // 8 + 2147483640]]
;== [[2147483647 [37 18 8]] [2147483647 [37 18 8]] [2147483647 [37 18 8]]]
runs [r: report-of [repeat i 20 [x: i + 2147483640]] reduce [r x]]
;== [[[[401 "[i + 2147483640]" "report-of" "none"] 2147483647] [60 23 12]] [[[401 "[i + 2147483640]" "report-of" "none"] 2147483647] [60 23 12]] [[[401 "[i + 2147483640]" "report-of" "none"] 2147483647] [60 23 12]]]
runs [d: 2.5 repeat i 10 [i: d]]
;== [[2.5 [13 4 2]] [2.5 [13 4 2]] [2.5 [13 4 2]]]
runs [x: 0 protect 'x r: report-of [repeat i 5 [x: i + 1]] unprotect 'x reduce [r x]]
;== [[[[325 "[x: i + 1]" "report-of" "x:"] 0] [45 18 5]] [[[325 "[x: i + 1]" "report-of" "x:"] 0] [45 18 5]] [[[325 "[x: i + 1]" "report-of" "x:"] 0] [45 18 5]]]

; ---- a call of a function with typed arguments as a step: its notes, a type not noted, the callee or its spec changed ----
runs [tf: func [s [string! block!] v /only] [append s v] b: copy [] loop 3 [tf b 1] x: copy "" loop 3 [tf x 2 tf b 3] r: report-of [loop 2 [tf 5 6]] reduce [b x r]]
;== [[[[1 1 1 3 3 3] "222" [303 "[tf 5 6]" "report-of" "tf"]] [205 82 41]] [[[1 1 1 3 3 3] "222" [303 "[tf 5 6]" "report-of" "tf"]] [205 82 41]] [[[1 1 1 3 3 3] "222" [303 "[tf 5 6]" "report-of" "tf"]] [205 82 41]]]
runs [b: copy [] tf: func [s [string! integer!] v] [append v s] g: func [x] [tf x b] loop 3 [g "a"] tf: func [s [integer!] v] [append v s + 1] r: report-of [g "b"] g 1 reduce [b r]]
;== [[[["a" "a" "a" 2] [303 "[tf x b]" "g" "tf"]] [169 71 33]] [[["a" "a" "a" 2] [303 "[tf x b]" "g" "tf"]] [169 71 33]] [[["a" "a" "a" 2] [303 "[tf x b]" "g" "tf"]] [169 71 33]]]
runs [b: copy [] tf: func [s [string!] v] [append v s] g: func [x] [tf x b] loop 3 [g "a"] change/only next third :tf reduce [integer!] r: report-of [g "b"] g 3 reduce [b r]]
;== [[[["a" "a" "a" 3] [303 "[tf x b]" "g" "tf"]] [156 66 30]] [[["a" "a" "a" 3] [303 "[tf x b]" "g" "tf"]] [156 66 30]] [[["a" "a" "a" 3] [303 "[tf x b]" "g" "tf"]] [156 66 30]]]
runs [b: copy [] tf: func [s [string!] v] [append v s] g: func [x] [tf x b] loop 3 [g "a"] change second third :tf integer! r: report-of [g "b"] g 3 reduce [b r]]
;== [[[["a" "a" "a" 3] [303 "[tf x b]" "g" "tf"]] [154 65 30]] [[["a" "a" "a" 3] [303 "[tf x b]" "g" "tf"]] [154 65 30]] [[["a" "a" "a" 3] [303 "[tf x b]" "g" "tf"]] [154 65 30]]]
runs [b: copy [] rg: func [n [integer! none!] x] [append b n either none? n [0] [rg x none]] loop 2 [rg 1 none rg 2 none] reduce [b report-of [rg 1 "s"] b]]
;== [[[[1 none 2 none 1 none 2 none 1] [303 "[rg x none]" "rg" "rg"] [1 none 2 none 1 none 2 none 1]] [243 97 45]] [[[1 none 2 none 1 none 2 none 1] [303 "[rg x none]" "rg" "rg"] [1 none 2 none 1 none 2 none 1]] [243 97 45]] [[[1 none 2 none 1 none 2 none 1] [303 "[rg x none]" "rg" "rg"] [1 none 2 none 1 none 2 none 1]] [243 97 45]]]
runs [b: copy [] qf: func [a [integer!] 'c d] [append b reduce [a c d]] loop 2 [qf 1 x 2 qf 3 y length? "ab"] reduce [b report-of [loop 2 [qf "a" z 1]]]]
;== [[[[1 x 2 3 y 2 1 x 2 3 y 2] [303 {[qf "a" z 1]} "report-of" "qf"]] [139 56 22]] [[[1 x 2 3 y 2 1 x 2 3 y 2] [303 {[qf "a" z 1]} "report-of" "qf"]] [139 56 22]] [[[1 x 2 3 y 2 1 x 2 3 y 2] [303 {[qf "a" z 1]} "report-of" "qf"]] [139 56 22]]]
runs [b: copy [] tf: func [s [series!] v] [append b length? s] loop 2 [tf "ab" 1 tf next [1] 2 tf [1 2 3] 1 + 2] reduce [b report-of [loop 2 [tf 1 + 2 3]]]]
;== [[[[2 0 3 2 0 3] [303 "[tf 1 + 2 3]" "report-of" "tf"]] [162 73 28]] [[[2 0 3 2 0 3] [303 "[tf 1 + 2 3]" "report-of" "tf"]] [162 73 28]] [[[2 0 3 2 0 3] [303 "[tf 1 + 2 3]" "report-of" "tf"]] [162 73 28]]]

; ---- an action's frame straight to its datatype's handler: datatypes by turns, a type test, the word replaced by a type test, an action, a function; a refinement ----
runs [b: copy [] foreach v reduce ["ab" [1 2] next "xyz" #{0102}] [loop 2 [append b reduce [string? v length? v first v]]] b]
;== [[[true 2 #"a" true 2 #"a" false 2 1 false 2 1 true 2 #"y" true 2 #"y" false 2 1 false 2 1] [183 83 29]] [[true 2 #"a" true 2 #"a" false 2 1 false 2 1 true 2 #"y" true 2 #"y" false 2 1 false 2 1] [183 83 29]] [[true 2 #"a" true 2 #"a" false 2 1 false 2 1 true 2 #"y" true 2 #"y" false 2 1 false 2 1] [183 83 29]]]
runs [b: copy [] f: :length? loop 2 [append b f "abc"] f: :string? loop 2 [append b f "abc"] f: :first loop 2 [append b f "abc"] f: func [x] [x] loop 2 [append b f "abc"] b]
;== [[[3 3 true true #"a" #"a" "abc" "abc"] [153 64 30]] [[3 3 true true #"a" #"a" "abc" "abc"] [153 64 30]] [[3 3 true true #"a" #"a" "abc" "abc"] [153 64 30]]]
runs [b: copy [] s: copy "ab" loop 2 [insert s "c" append b copy s] loop 2 [insert/only s "d" append b copy s] b]
;== [[["cab" "ccab" "dccab" "ddccab"] [83 35 13]] [["cab" "ccab" "dccab" "ddccab"] [83 35 13]] [["cab" "ccab" "dccab" "ddccab"] [83 35 13]]]

; ---- untyped calls, as a step and as an op's right side, their chain arguments from ops: overflow, decimals, two ops, an error, the callee replaced, a quoted key after ----
runs [b: copy [] uf: func [n] [append b n 0] loop 2 [uf 5 - 1 0 + uf 7 * 2 uf 2147483647 - 1] reduce [b report-of [uf 2147483647 + 1] report-of [0 + uf 2147483647 + 1]]]
;== [[[[4 14 2147483646 4 14 2147483646] [401 "[2147483647 + 1]" "report-of" "none"] [401 "[2147483647 + 1]" "report-of" "none"]] [183 83 30]] [[[4 14 2147483646 4 14 2147483646] [401 "[2147483647 + 1]" "report-of" "none"] [401 "[2147483647 + 1]" "report-of" "none"]] [183 83 30]] [[[4 14 2147483646 4 14 2147483646] [401 "[2147483647 + 1]" "report-of" "none"] [401 "[2147483647 + 1]" "report-of" "none"]] [183 83 30]]]
runs [b: copy [] uf: func [n m] [append b reduce [n m] 0] x: 3 loop 2 [uf x - 1 x * 2 0 + uf x + 1 x + 1 * 2 uf 1.5 - 1 x uf x - 0.5 2] reduce [b report-of [uf "s" - 1 2] report-of [0 + uf x - none 2]]]
;== [[[[2 6 4 8 0.5 3 2.5 2 2 6 4 8 0.5 3 2.5 2] [312 {["s" - 1 2]} "report-of" "subtract"] [304 "[x - none 2]" "report-of" "integer!"]] [255 111 36]] [[[2 6 4 8 0.5 3 2.5 2 2 6 4 8 0.5 3 2.5 2] [312 {["s" - 1 2]} "report-of" "subtract"] [304 "[x - none 2]" "report-of" "integer!"]] [255 111 36]] [[[2 6 4 8 0.5 3 2.5 2 2 6 4 8 0.5 3 2.5 2] [312 {["s" - 1 2]} "report-of" "subtract"] [304 "[x - none 2]" "report-of" "integer!"]] [255 111 36]]]
runs [b: copy [] uf: func [n] [append b n 0] loop 2 [0 + uf 4 - 1] uf: func [n] [append b n * 10 1] r: 0 + uf 4 - 1 uf: func [n [integer!] /x] [append b n + 100 2] reduce [r 0 + uf 4 - 1 b]]
;== [[[1 2 [3 3 30 103]] [144 64 24]] [[1 2 [3 3 30 103]] [144 64 24]] [[1 2 [3 3 30 103]] [144 64 24]]]
runs [b: copy [] uf: func [n 'q] [append b reduce [n q] 0] loop 2 [uf 1 + 1 z 0 + uf 2 - 1 y] b]
;== [[[2 z 1 y 2 z 1 y] [110 47 18]] [[2 z 1 y 2 z 1 y] [110 47 18]] [[2 z 1 y 2 z 1 y] [110 47 18]]]
runs [fb: func [n] [either n < 2 [n] [(fb n - 1) + fb n - 2]] reduce [fb 12 fb 1]]
;== [[[144 1] [4219 2106 1168]] [[144 1] [4219 2106 1168]] [[144 1] [4219 2106 1168]]]
; a call term after * and +, the op word set to another op after compile, a sum that overflows
runs [out: copy [] add: get first [+] sub: get first [-] hi: func [n] [n * 3] ga: func [n] [either n < 1 [1] [(ga n - 1) * hi n]] gb: func [n] [either n < 1 [1] [(gb n - 1) + hi n]] gc: func [n] [either n < 1 [2147483000] [(gc n - 1) + hi n]] loop 2 [append out reduce [ga 3 gb 3 gc 20]] set first [+] :sub append out gb 3 set first [+] :add append out gb 3 append/only out report-of [gc 25] out]
;== [[[162 19 2147483630 162 19 2147483630 -17 19 [401 "[(gc n - 1) + hi n]" "gc" "none"]] [1321 678 374]] [[162 19 2147483630 162 19 2147483630 -17 19 [401 "[(gc n - 1) + hi n]" "gc" "none"]] [1321 678 374]] [[162 19 2147483630 162 19 2147483630 -17 19 [401 "[(gc n - 1) + hi n]" "gc" "none"]] [1321 678 374]]]

; ---- recursive calls of one argument, a chain: of one op between integers (typed or not), of two ops, a decimal, a type refused, an overflow ----
runs [k: 5 b: copy [] ri: func [n [integer!]] [either n > 0 [n + ri n - 1] [0]] rj: func [n] [either n > 0 [rj n - 1 * 1] [n]] rf: func [d [decimal!]] [either k > 1 [rf k - 1] [d]] rh: func [n] [either n > 0 [rh 2147483647 + n] [n]] rd: func [n] [either n > 0.5 [rd n - 1] [n]] loop 3 [append b reduce [ri 3 rj 3 rd 2.75 report-of [rf 2.0] report-of [rh 1]]] b]
;== [[[6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"] 6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"] 6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"]] [647 306 127]] [[6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"] 6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"] 6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"]] [647 306 127]] [[6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"] 6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"] 6 0 -0.25 [303 "[rf k - 1]" "rf" "rf"] [401 "[2147483647 + n]" "rh" "none"]] [647 306 127]]]
; a subtraction that overflows, and the op word set to another op (then back) after compile
runs [out: copy [] sub: get first [-] mul: get first [*] rs: func [n] [either n < -2147483640 [n] [rs n - 2147483647]] rm: func [n] [either n < 10 [n] [rm n - 7]] loop 2 [append out reduce [rs 5 report-of [rs -5] rm 40]] set first [-] :mul append/only out report-of [rm 40] set first [-] :sub append out rm 40 out]
;== [[[-2147483642 [401 "[n - 2147483647]" "rs" "none"] 5 -2147483642 [401 "[n - 2147483647]" "rs" "none"] 5 [401 "[n - 7]" "rm" "none"] 5] [459 215 94]] [[-2147483642 [401 "[n - 2147483647]" "rs" "none"] 5 -2147483642 [401 "[n - 2147483647]" "rs" "none"] 5 [401 "[n - 7]" "rm" "none"] 5] [459 215 94]] [[-2147483642 [401 "[n - 2147483647]" "rs" "none"] 5 -2147483642 [401 "[n - 2147483647]" "rs" "none"] 5 [401 "[n - 7]" "rm" "none"] 5] [459 215 94]]]

; ---- recursive calls of one argument, a chain: each level's value back after its call returns, a throw, error, break and return from the deepest, the callee replaced by its own call ----
runs [out: copy [] rv: func [n] [either n > 0 [rv n - 1 n] [0]] rw: func [n] [either n > 0 [rw n - 1] [throw 'n]] re: func [n] [either n > 0 [re n - 1] [w: 'n n + none]] rb: func [n] [either n > 0 [rb n - 1 n] [break]] rr: func [n [integer!]] [either n > 0 [rr n - 1 n * 10] [return 7]] loop 3 [append/only out reduce [rv 3 get catch [rw 3] report-of [re 2] get w loop 1 [rb 2] rr 2 rv 1]] out]
;== [[[[3 3 [312 "[n + none]" "re" "add"] none unset 20 1] [3 3 [312 "[n + none]" "re" "add"] none unset 20 1] [3 3 [312 "[n + none]" "re" "add"] none unset 20 1]] [732 333 154]] [[[3 3 [312 "[n + none]" "re" "add"] none unset 20 1] [3 3 [312 "[n + none]" "re" "add"] none unset 20 1] [3 3 [312 "[n + none]" "re" "add"] none unset 20 1]] [732 333 154]] [[[3 3 [312 "[n + none]" "re" "add"] none unset 20 1] [3 3 [312 "[n + none]" "re" "add"] none unset 20 1] [3 3 [312 "[n + none]" "re" "add"] none unset 20 1]] [732 333 154]]]
runs [b: copy [] rc: func [n] [append b n either n > 0 [rc n - 1] [rc: func [n] [n * 100] n]] loop 2 [append b rc 2] rx: func [n] [either n > 0 [rx n - 1] [rx: 5 n]] reduce [b report-of [rx 2] rx]]
;== [[[[2 1 0 0 200] none-raised 5] [196 84 38]] [[[2 1 0 0 200] none-raised 5] [196 84 38]] [[[2 1 0 0 200] none-raised 5] [196 84 38]]]

; ---- recursive calls of one argument, a chain, whose body runs more than its pick: a plain step before it, steps after it, the body changed by its deepest call ----
runs [t: 0 ra: func [n] [t: t + n either n < 1 [t] [(ra n - 1) + 1]] rb: func [n] [either n < 1 [k: 0] [k: (rb n - 1) + 1] k * 10] out: copy [] loop 2 [t: 0 append out reduce [ra 3 rb 2]] out]
;== [[[9 110 9 110] [257 109 51]] [[9 110 9 110] [257 109 51]] [[9 110 9 110] [257 109 51]]]
runs [rg: func [n] [either n < 1 [append second :rg [+ 100] 0] [(rg n - 1) + 1] n * 10] out: copy [] loop 2 [append out rg 2] append/only out second :rg out]
;== [[[120 220 [either n < 1 [append second :rg [+ 100] 0] [(rg n - 1) + 1] n * 10 + 100 + 100]] [170 82 32]] [[120 220 [either n < 1 [append second :rg [+ 100] 0] [(rg n - 1) + 1] n * 10 + 100 + 100]] [170 82 32]] [[120 220 [either n < 1 [append second :rg [+ 100] 0] [(rg n - 1) + 1] n * 10 + 100 + 100]] [170 82 32]]]
; an error from the deepest call's first step, steps after it (not run past the error; run on a normal end)
runs [out: copy [] seen: copy [] ry: func [n] [either n > 0 [ry n - 1] [n + none] append seen n] rl: func [n] [either n > 0 [rl n - 1] [n] append seen n] loop 2 [append/only out report-of [ry 2] append out rl 2] append/only out seen out]
;== [[[[312 "[n + none]" "ry" "add"] 0 1 2 [312 "[n + none]" "ry" "add"] 0 1 2 0 1 2 [0 1 2 0 1 2]] [324 143 61]] [[[312 "[n + none]" "ry" "add"] 0 1 2 [312 "[n + none]" "ry" "add"] 0 1 2 0 1 2 [0 1 2 0 1 2]] [324 143 61]] [[[312 "[n + none]" "ry" "add"] 0 1 2 [312 "[n + none]" "ry" "add"] 0 1 2 0 1 2 [0 1 2 0 1 2]] [324 143 61]]]
; its argument's type block changed part-way down (the next level's argument refused)
runs [rt: func [n [integer!]] [if n = 2 [clear tb append tb decimal!] either n < 1 [0] [(rt n - 1) + 1]] tb: second third :rt out: copy [] loop 2 [append out rt 1] append/only out report-of [rt 3] clear tb append tb integer! append out rt 1 out]
;== [[[1 1 [303 "[rt n - 1]" "rt" "rt"] 1] [236 106 43]] [[1 1 [303 "[rt n - 1]" "rt" "rt"] 1] [236 106 43]] [[1 1 [303 "[rt n - 1]" "rt" "rt"] 1] [236 106 43]]]
; the callee's first call from another function's sum (its context not yet busy), which then calls itself by a paren, a set word or a sum; a call of two arguments
runs [hs: func [n] [either n < 1 [0] [(hs n - 1) + n]] gs: func [n] [either n < 1 [0] [(gs n - 1) + hs n - 1]] hq: func [n] [either n < 1 [0] [x: hq n - 1 x + n]] gq: func [n] [either n < 1 [0] [(gq n - 1) + hq n - 1]] r2: func [a b] [either a < 1 [b] [(r2 a - 1 b - 1) + 1]] out: copy [] loop 2 [append out reduce [gs 3 hs 3 gq 4 hq 3 r2 3 10 r2 0 5]] out]
;== [[[4 6 10 6 10 5 4 6 10 6 10 5] [876 405 206]] [[4 6 10 6 10 5 4 6 10 6 10 5] [876 405 206]] [[4 6 10 6 10 5 4 6 10 6 10 5] [876 405 206]]]

; ---- recursive calls of one argument, a chain, whose body is a pick: its base case of one plain value taken at once, any other chosen block and condition as pick steps take them ----
; the base case's word set to a function after compile (its block then walked)
runs [hv: 7 rk: func [n] [either n < 1 [hv] [(rk n - 1) + 1]] out: copy [] loop 2 [append out rk 2] hv: func [] [70] append out rk 2 hv: 7 append out rk 2 out]
;== [[[9 9 72 9] [212 94 50]] [[9 9 72 9] [212 94 50]] [[9 9 72 9] [212 94 50]]]
; the base case's block changed after compile; a base case that sets a word, one that is a chain
runs [rq: func [n] [either n < 1 [0] [(rq n - 1) + 1]] out: copy [] loop 2 [append out rq 3] append fifth second :rq [+ 5] append out rq 3 append out rq 3 rs: func [n] [either n = 0 [k: n] [(rs n - 1) + 1]] rt: func [n] [either n <= 0 [n + 10] [(rt n - 1) + 1]] loop 2 [append out reduce [rs 2 k rt 2]] out]
;== [[[3 3 8 8 2 0 12 2 0 12] [429 197 104]] [[3 3 8 8 2 0 12 2 0 12] [429 197 104]] [[3 3 8 8 2 0 12 2 0 12] [429 197 104]]]
; the other chosen block changed after compile, its first cell no longer the paren its step was compiled for
runs [rz: func [n] [either n < 1 [0] [(rz n - 1) + 1]] out: copy [] loop 2 [append out rz 3] insert sixth second :rz 7 append out rz 3 append out rz 3 out]
;== [[[3 3 3 3] [239 108 58]] [[3 3 3 3] [239 108 58]] [[3 3 3 3] [239 108 58]]]
; conditions not of one comparison (a product, two ops), the first block a pick; if and unless choosing no block
runs [ro: func [n] [either n * 1 [either n < 1 [0] [(ro n - 1) + 2]] [-1]] rp: func [n] [either n - 1 < 0 [n] [(rp n - 1) + 1]] ru: func [n] [if n >= 1 [return (ru n - 1) + 3] 0] rn: func [n] [unless n < 1 [return (rn n - 1) + 4] 0] out: copy [] loop 2 [append out reduce [ro 3 rp 3 ru 3 rn 3]] out]
;== [[[6 3 9 12 6 3 9 12] [463 229 111]] [[6 3 9 12 6 3 9 12] [463 229 111]] [[6 3 9 12 6 3 9 12] [463 229 111]]]
; deep enough for the periodic checks; the comparison's op set to another op after compile, then back; a condition the walker refuses
runs [rl: func [n] [either n < 1 [n] [(rl n - 1) + 2]] out: copy [] loop 2 [append out rl 25] lt: get first [<] set first [<] get first [<=] append out rl 3 set first [<] :lt append out rl 3 append/only out report-of [rl none] out]
;== [[[50 50 5 6 [312 "[n < 1 [n] [(rl n - 1) + 2]]" "rl" "lesser?"]] [710 346 193]] [[50 50 5 6 [312 "[n < 1 [n] [(rl n - 1) + 2]]" "rl" "lesser?"]] [710 346 193]] [[50 50 5 6 [312 "[n < 1 [n] [(rl n - 1) + 2]]" "rl" "lesser?"]] [710 346 193]]]
; the pick's word set to a function after compile, to another such native, then back
runs [rn: func [n] [unless n < 1 [return (rn n - 1) + 4] 0] out: copy [] loop 2 [append out rn 3] un: :unless unless: func [c b] [either c [100] [do b]] append out rn 3 append out rn 0 unless: :if append out rn 3 unless: :un append out rn 3 out]
;== [[[12 12 0 0 0 12] [316 149 73]] [[12 12 0 0 0 12] [316 149 73]] [[12 12 0 0 0 12] [316 149 73]]]
; the pick's word set to another such native by the base case, a sibling call's pick then refused; the comparison's word set to an action
runs [pk: :either rx: func [n] [pk n < 1 [pk: :if 0] [(rx n - 1) + rx n - 1]] out: copy [] loop 3 [pk: :either append out error? try [rx 2]] pk: :either append out rx 0 out]
;== [[[true true true 0] [222 90 50]] [[true true true 0] [222 90 50]] [[true true true 0] [222 90 50]]]
runs [lt: get first [<] rl: func [n] [either n < 1 [set first [<] :lesser? n] [(rl n - 1) + rl n - 1]] out: copy [] loop 3 [append out error? try [rl 2] set first [<] :lt] append out rl 0 set first [<] :lt out]
;== [[[true true true 0] [222 105 47]] [[true true true 0] [222 105 47]] [[true true true 0] [222 105 47]]]
; an error and a throw from the base case's block
runs [rm: func [n] [either n < 1 [n / 0] [(rm n - 1) + 1]] rw: func [n] [either n < 1 [throw n - 9] [(rw n - 1) + 1]] out: copy [] loop 2 [append/only out report-of [rm 2] append out catch [rw 3]] out]
;== [[[[400 "[n / 0]" "rm" "none"] -9 [400 "[n / 0]" "rm" "none"] -9] [271 121 63]] [[[400 "[n / 0]" "rm" "none"] -9 [400 "[n / 0]" "rm" "none"] -9] [271 121 63]] [[[400 "[n / 0]" "rm" "none"] -9 [400 "[n / 0]" "rm" "none"] -9] [271 121 63]]]

; ---- a first paren of one call with chain arguments, taken from the step's ops:
; two parens, the paren changed or its callee replaced, a throw, an error, the
; paren changed by its own call, a paren after an op, a call of two arguments
runs [pf: func [n] [either n < 2 [n] [(pf n - 1) + (pf n - 2)]] reduce [pf 9 pf 1]]
;== [[[34 1] [1069 504 332]] [[34 1] [1069 504 332]] [[34 1] [1069 504 332]]]
runs [pg: func [n] [n * 10] b: copy/deep [(pg k - 1) * 2] k: 3 out: copy [] loop 3 [append out do b] pa: first b append pa [+ 1] append out do b append out do b remove/part skip pa 2 2 append out do b pg: func [n] [n - 100] append out do b pg: :negate append out do b pg: func [n [string!]] [n] append/only out report-of b pg: func [a b] [a - b] append/only out report-of b out]
;== [[[40 40 40 60 60 80 -192 -8 [303 "[pg k + 1]" "report-of" "pg"] [302 "[pg k + 1]" "report-of" "pg"]] [351 161 69]] [[40 40 40 60 60 80 -192 -8 [303 "[pg k + 1]" "report-of" "pg"] [302 "[pg k + 1]" "report-of" "pg"]] [351 161 69]] [[40 40 40 60 60 80 -192 -8 [303 "[pg k + 1]" "report-of" "pg"] [302 "[pg k + 1]" "report-of" "pg"]] [351 161 69]]]
runs [th: func [n] [throw n * 7] k: 2 reduce [catch [(th k - 1) + 1] catch [5 + (th k + 1)]]]
;== [[[7 21] [48 23 10]] [[7 21] [48 23 10]] [[7 21] [48 23 10]]]
runs [he: func [n] [n + none] k: 2 report-of [(he k - 1) * 3]]
;== [[[312 "[n + none]" "he" "add"] [55 24 9]] [[312 "[n + none]" "he" "add"] [55 24 9]] [[312 "[n + none]" "he" "add"] [55 24 9]]]
runs [pa: none hm: func [n] [append pa [* 3] n] k: 4 b: copy/deep [(hm k - 1) + 1] pa: first b reduce [do b do b]]
;== [[[10 28] [80 35 14]] [[10 28] [80 35 14]] [[10 28] [80 35 14]]]
runs [pr: func [n] [n] k: 1 loop 3 [(pr k - 1) + 1] reduce [(pr k + 1) 2 + (pr k + 2) + (pr k - 5)]]
;== [[[2 1] [66 30 19]] [[2 1] [66 30 19]] [[2 1] [66 30 19]]]
runs [pr2: func [a b] [a * b] k: 3 reduce [(pr2 k - 1 k) + 1 (pr2 k k + 1) + 1]]
;== [[[7 13] [45 20 8]] [[7 13] [45 20 8]] [[7 13] [45 20 8]]]

; ---- a pick's chosen block of one step taken from the pick's ops: the block
; changed after compiling (longer, shorter, two steps, another step), a block
; of two steps, picks in a held block, a throw, return and break from it, an
; error in it, the pick's own block changed and run again by its chosen
; block's call, picks as arguments and set-word values
runs [k: 5 c: true hb: copy/deep [either c [k + 1] [0]] pb: third hb out: copy [] loop 3 [append out do hb] append pb [* 2] loop 2 [append out do hb] clear next pb loop 2 [append out do hb] insert pb [k: k + 1] loop 2 [append out do hb] out]
;== [[[6 6 6 12 12 5 5 6 7] [225 90 48]] [[6 6 6 12 12 5 5 6 7] [225 90 48]] [[6 6 6 12 12 5 5 6 7] [225 90 48]]]
runs [k: 5 c: false hb: copy/deep [either c [0] [negate k]] pb: fourth hb out: copy [] loop 3 [append out do hb] clear pb append pb [k * 3] loop 2 [append out do hb] append pb [k: 1] loop 2 [append out do hb] change pb 'negate loop 2 [append out do hb] out]
;== [[[-5 -5 -5 15 15 1 1 -3 -3] [242 96 50]] [[-5 -5 -5 15 15 1 1 -3 -3] [242 96 50]] [[-5 -5 -5 15 15 1 1 -3 -3] [242 96 50]]]
runs [k: 0 f: func [n] [either n > 2 [k: k + n k] [if n > 0 [n * 10]]] reduce [f 1 f 0 f 3 f 4 k]]
;== [[[10 none 3 7 7] [76 31 13]] [[10 none 3 7 7] [76 31 13]] [[10 none 3 7 7] [76 31 13]]]
runs [th: func [n] [either n > 1 [throw n * 2] [n]] rt: func [n] [either n > 1 [return n + 1] [n] 99] bk: func [/local i] [i: 0 loop 5 [i: i + 1 if i > 2 [break]] i] reduce [catch [th 3] th 1 rt 5 rt 0 bk]]
;== [[[6 1 6 99 3] [133 57 24]] [[6 1 6 99 3] [133 57 24]] [[6 1 6 99 3] [133 57 24]]]
runs [er: func [n] [either n > 1 [n + none] [n]] ec: func [n] [unless n > 1 [negate "x"]] reduce [report-of [er 2] er 1 report-of [ec 0] ec 5]]
;== [[[[312 "[n + none]" "er" "add"] 1 [303 {[negate "x"]} "ec" "negate"] none] [121 54 20]] [[[312 "[n + none]" "er" "add"] 1 [303 {[negate "x"]} "ec" "negate"] none] [121 54 20]] [[[312 "[n + none]" "er" "add"] 1 [303 {[negate "x"]} "ec" "negate"] none] [121 54 20]]]
runs [g: func [n] [k: k + 1 append hb n if k < 4 [do hb] n] k: 0 hb: copy/deep [either true [g k + 1] [0]] reduce [do hb do hb length? hb]]
;== [[[4 5 9] [200 74 32]] [[4 5 9] [200 74 32]] [[4 5 9] [200 74 32]]]
runs [k: 4 f: func [c] [y: either c [k + 1] [negate k] z: add either c [k * 2] [negate k] k - 1 reduce [y z join form if c [k * 3] k]] reduce [f true f false f true]]
;== [[[[5 11 "124"] [-4 -1 "none4"] [5 11 "124"]] [156 68 21]] [[[5 11 "124"] [-4 -1 "none4"] [5 11 "124"]] [156 68 21]] [[[5 11 "124"] [-4 -1 "none4"] [5 11 "124"]] [156 68 21]]]

; ---- a loop's compiled passes run in one call: the last pass's value, a break,
; throw, return or error met on a later pass, the body changed by a pass, a body
; run by a loop inside its own pass, counts of none, one and fewer than none
runs [s: copy "" r: loop 5 [append s "ab" length? s] reduce [r s]]
;== [[[10 "ababababab"] [87 36 16]] [[10 "ababababab"] [87 36 16]] [[10 "ababababab"] [87 36 16]]]
runs [s: copy [] n: 0 r: loop 10 [n: n + 1 if n = 4 [break/return n * 10] append s n] reduce [r s]]
;== [[[40 [1 2 3]] [86 35 12]] [[40 [1 2 3]] [86 35 12]] [[40 [1 2 3]] [86 35 12]]]
runs [s: copy [] n: 0 loop 10 [n: n + 1 if n = 5 [break] append s n] s]
;== [[[1 2 3 4] [99 41 15]] [[1 2 3 4] [99 41 15]] [[1 2 3 4] [99 41 15]]]
runs [s: copy "" reduce [catch [loop 6 [append s "x" if 4 = length? s [throw length? s]]] s]]
;== [[[4 "xxxx"] [88 41 15]] [[4 "xxxx"] [88 41 15]] [[4 "xxxx"] [88 41 15]]]
runs [s: copy [] reduce [report-of [loop 6 [append s 1 if 4 = length? s [s + 1]]] s]]
;== [[[[312 "[s + 1]" "report-of" "add"] [1 1 1 1]] [107 49 17]] [[[312 "[s + 1]" "report-of" "add"] [1 1 1 1]] [107 49 17]] [[[312 "[s + 1]" "report-of" "add"] [1 1 1 1]] [107 49 17]]]
runs [f: func [s] [loop 9 [append s 1 if 3 = length? s [return s]] 'no] f copy []]
;== [[[1 1 1] [84 39 15]] [[1 1 1] [84 39 15]] [[1 1 1] [84 39 15]]]
runs [s: copy [] b: copy [append s length? s if 3 = length? s [append b [append s 0]]] r: loop 5 b reduce [r s b]]
;== [[[[0 1 2 0 4 0 6 0] [0 1 2 0 4 0 6 0] [append s length? s if 3 = length? s [append b [append s 0]] append s 0]] [159 72 25]] [[[0 1 2 0 4 0 6 0] [0 1 2 0 4 0 6 0] [append s length? s if 3 = length? s [append b [append s 0]] append s 0]] [159 72 25]] [[[0 1 2 0 4 0 6 0] [0 1 2 0 4 0 6 0] [append s length? s if 3 = length? s [append b [append s 0]] append s 0]] [159 72 25]]]
runs [s: copy [] b: copy [append s 1 if 3 = length? s [clear b]] reduce [loop 6 b s]]
;== [[[unset [1 1 1]] [71 32 14]] [[unset [1 1 1]] [71 32 14]] [[unset [1 1 1]] [71 32 14]]]
runs [s: copy "" b: [append s "a" if 2 = length? s [loop 3 b]] reduce [loop 4 b length? s]]
;== [[[none 7] [140 64 23]] [[none 7] [140 64 23]] [[none 7] [140 64 23]]]
runs [s: copy "" reduce [type? loop 0 [append s "a"] type? loop -3 [append s "b"] loop 1 [append s "c"] loop 3 [append s "d"]]]
;== [[[unset! unset! "cddd" "cddd"] [73 31 13]] [[unset! unset! "cddd" "cddd"] [73 31 13]] [[unset! unset! "cddd" "cddd"] [73 31 13]]]

; ---- repeat's compiled passes run in one call, the counter stepped between: the
; last pass's value, a break, throw, return or error met on a later pass, a callee
; replaced by a pass, the source block changed (the loop runs its own copy), the
; counter set by the body (stepped on from there, or ending the loop), nested
; repeats, counts of none, fewer than none, one and three
runs [s: copy "" r: repeat i 5 [append s i length? s] reduce [r s]]
;== [[[5 "12345"] [87 36 16]] [[5 "12345"] [87 36 16]] [[5 "12345"] [87 36 16]]]
runs [s: copy [] r: repeat i 10 [if i = 4 [break/return i * 10] append s i] reduce [r s]]
;== [[[40 [1 2 3]] [72 31 12]] [[40 [1 2 3]] [72 31 12]] [[40 [1 2 3]] [72 31 12]]]
runs [s: copy [] repeat i 10 [if i = 5 [break] append s i] s]
;== [[[1 2 3 4] [82 36 15]] [[1 2 3 4] [82 36 15]] [[1 2 3 4] [82 36 15]]]
runs [s: copy "" reduce [catch [repeat i 6 [append s "x" if i = 4 [throw length? s]]] s]]
;== [[[4 "xxxx"] [84 37 15]] [[4 "xxxx"] [84 37 15]] [[4 "xxxx"] [84 37 15]]]
runs [s: copy [] reduce [report-of [repeat i 6 [append s i if i = 4 [s + 1]]] s]]
;== [[[[312 "[s + 1]" "report-of" "add"] [1 2 3 4]] [103 45 17]] [[[312 "[s + 1]" "report-of" "add"] [1 2 3 4]] [103 45 17]] [[[312 "[s + 1]" "report-of" "add"] [1 2 3 4]] [103 45 17]]]
runs [f: func [s] [repeat i 9 [append s i if i = 3 [return s]] 'no] f copy []]
;== [[[1 2 3] [81 36 15]] [[1 2 3] [81 36 15]] [[1 2 3] [81 36 15]]]
runs [g: func [x] [x + 1] s: copy [] repeat i 5 [append s g i if i = 2 [g: func [x] [x * 10]]] s]
;== [[[2 3 30 40 50] [146 66 28]] [[2 3 30 40 50] [146 66 28]] [[2 3 30 40 50] [146 66 28]]]
runs [s: copy [] b: copy [append s i if i = 2 [append b [append s 0]]] repeat i 4 b reduce [s length? b]]
;== [[[[1 2 3 4] 11] [96 41 16]] [[[1 2 3 4] 11] [96 41 16]] [[[1 2 3 4] 11] [96 41 16]]]
runs [s: copy [] reduce [repeat i 10 [append s i i: i + 2] s]]
;== [[[12 [1 4 7 10]] [75 30 13]] [[12 [1 4 7 10]] [75 30 13]] [[12 [1 4 7 10]] [75 30 13]]]
runs [s: copy [] n: 0 repeat i 3 [append s i n: n + 1 if n < 4 [i: 1]] reduce [n s]]
;== [[[5 [1 2 2 2 3]] [119 46 19]] [[5 [1 2 2 2 3]] [119 46 19]] [[5 [1 2 2 2 3]] [119 46 19]]]
runs [s: copy [] reduce [repeat i 5 [append s i i: "x"] repeat i 5 [append s i i: 2.5] repeat i 5 [append s i i: 100] s]]
;== [[["x" 2.5 100 [1 1 1]] [63 23 10]] [["x" 2.5 100 [1 1 1]] [63 23 10]] [["x" 2.5 100 [1 1 1]] [63 23 10]]]
runs [s: copy [] reduce [repeat i 9 [append s i if i = 4 [i: "x"] i] repeat i 9 [append s i if i = 3 [i: 7.5] i] repeat i 9 [append s i if i = 4 [i: 9] i] repeat i 9 [append s i if i = 3 [i: 20] i] s]]
;== [[["x" 7.5 9 20 [1 2 3 4 1 2 3 1 2 3 4 1 2 3]] [270 107 47]] [["x" 7.5 9 20 [1 2 3 4 1 2 3 1 2 3 4 1 2 3]] [270 107 47]] [["x" 7.5 9 20 [1 2 3 4 1 2 3 1 2 3 4 1 2 3]] [270 107 47]]]
runs [s: copy [] repeat i 3 [repeat j 2 [append s i * 10 + j]] s]
;== [[[11 12 21 22 31 32] [106 50 22]] [[11 12 21 22 31 32] [106 50 22]] [[11 12 21 22 31 32] [106 50 22]]]
runs [s: copy [] repeat i 2 [append s i repeat i 3 [append s i * 10]] s]
;== [[[1 10 20 30 2 10 20 30] [121 53 25]] [[1 10 20 30 2 10 20 30] [121 53 25]] [[1 10 20 30 2 10 20 30] [121 53 25]]]
runs [s: copy "" reduce [type? repeat i 0 [append s "a"] type? repeat i -3 [append s "b"] repeat i 1 [append s "c"] repeat i 3 [append s form i]]]
;== [[[unset! unset! "c123" "c123"] [76 34 13]] [[unset! unset! "c123" "c123"] [76 34 13]] [[unset! unset! "c123" "c123"] [76 34 13]]]
