Tovra [Title: "Load, do, mold and print natives"]

; ---- do ---------------------------------------------------------------------
print do "1 + 2"                                    ;== 3
print mold do/next [1 + 2 3]                        ;== [3 [3]]
print mold do/next "4 5"                            ;== [4 [5]]
print do [6]                                        ;== 6
print do 7                                          ;== 7
f: func [a] [a * 2]
print do :f 4                                       ;== 8
print do 'f 5                                       ;== 10
print error-of [do "1 +"]                           ;== script/no-op-arg
print mold loop 1 [do [break/return 9]]             ;== 9

; ---- do of a script file: its own system/script, args, the header ---------------
dir: first split-path system/options/script
print do/args dir/data/child-script.r "x y"
;== child args: "x y"
;== child title: Child
;== parent title: Load, do, mold and print natives
;== 42
print system/script/title                           ;== Load, do, mold and print natives
print error-of [do %no-such-file.r]                 ;== access/cannot-open

; ---- load ------------------------------------------------------------------------
print [a b] = load "a b"                            ;== true
print mold load "a"                                 ;== a
print [a] = load/all "a"                            ;== true
print mold load/next "a b"                          ;== [a " b"]
print empty? load/next ""                           ;== true
print error-of [load/header "x"]                    ;== syntax/header
print mold load #{0102}                             ;== #{0102}
h: load/header "Tovra [Title: {T}] 1 2"
print [object? first h h/2 h/3]                     ;== true 1 2
print mold script? "junk^/Tovra [] x"               ;== "Tovra [] x"
print mold script? "none here"                      ;== none

; ---- mold, form, print, prin ----------------------------------------------------------
print mold "a"                                      ;== "a"
print mold/only [1 [2]]                             ;== 1 [2]
print form [1 [2]]                                  ;== 1 2
print mold/all true                                 ;== #[true]
print [1 + 1 "a"]                                   ;== 2 a
prin "x" prin 'y print ""                           ;== xy
print mold loop 1 [print [break/return 3]]          ;== 3

; ---- a script saved as UTF-8 with a byte-order mark -------------------------------
f: join dirize to-tovra-file get-env "HOME" %bom.r
write/binary f join #{EFBBBF} to binary! {Tovra [Title: "Marked"] print system/script/header/title 6 * 7}
print do f
;== Marked
;== 42
print [script? f  length? next load/header f  object? first load/header f] ;== Tovra [Title: "Marked"] print system/script/header/title 6 * 7 5 true
delete f
