Tovra [Title: "do of files, strings and blocks"]

home: dirize to-file get-env "HOME"

data: join system/script/path %data/

; ---- a script runs with its own system/script, then the old one is back ------------
print mold do/args data/do-a.r {x "y"}
;== a args: {x "y"} dir: %data/
;== b title: B parent: A dir: %sub/
;== b-result
print system/script/title                               ;== do of files, strings and blocks
print mold system/script/args                           ;== none
r: do data/sub/do-b.r
;== b title: B parent: do of files, strings and blocks dir: %sub/
print mold r                                            ;== b-result

; ---- the "Script:" line unless quiet ------------------------------------------------
system/options/quiet: false
do data/sub/do-b.r
;== Script: "B" (2-Feb-2026)
;== b title: B parent: do of files, strings and blocks dir: %sub/
system/options/quiet: true

; ---- an error inside a script still restores system/script ---------------------------
save/header home/bad.r [x: 1 / 0] [Title: "Bad"]
print error-of [do home/bad.r]                          ;== math/zero-divide
print system/script/title                               ;== do of files, strings and blocks
; no header, no script
save home/plain.r [1 + 2]
print error-of [do home/plain.r]                        ;== syntax/header
print error-of [do home/missing.r]                      ;== access/cannot-open

; ---- do/next of a script: the first expression and the rest --------------------------
save/header home/two.r [10 + 1 20] [Title: "Two"]
r: do/next home/two.r
print [first r mold/only second r]                      ;== 11 20

; ---- strings and blocks ------------------------------------------------------------
foreach [code want] [
    "1 + 2"             3
    "x: 5 x * 2"        10
    [1 + 2 3 * 4]       12
    "[1 2]"             [1 2]
    (2 * 3)             6
] [if want <> r: do code [print ["do of" mold code "gave" mold r]]]
print unset? do ""                                      ;== true
print unset? do []                                      ;== true
r: do/next "1 + 2 3"
print [first r mold second r]                           ;== 3 [3]
r: do/next next [9 1 + 1 8]
print [first r mold second r]                           ;== 2 [8]
print do (1 + 1)                                        ;== 2
print mold loop 1 [do "break/return 4" 5]               ;== 4
print error-of [do "1 +"]                               ;== script/no-op-arg
print error-of [do "#{zz}"]                             ;== syntax/invalid
