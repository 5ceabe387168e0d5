Tovra [Title: "Structs: C layout, fields, memory"]

lib-file: get-env "TOVRA_FFI_TESTLIB"
if none? lib-file [print "no test library" quit/return 77]
lib: make library! to-tovra-file lib-file
layout: make routine! [n [int] return: [char*]] lib "layout"
dump: make routine! [n [int] p [struct!] return: [char*]] lib "dump"
fill: make routine! [n [int] p [struct!]] lib "fill"

; Each struct of the test library: its number there, its spec, values to
; write from the script, what C reads of them, and what the script reads
; after C has written every field.  The size comes from the C compiler.
structs: [
    1 [c [char] d [double] s [short] i [int] f [float] p [char*] l [long]]
      [#"^A" 2.5 -3 4 5.5 "six" -7] "1 2.5 -3 4 5.5 six -7" [#"^A" 2.5 3 4 5.5 "six" 7]
    2 [a [int] b [int]] [1 2] "1 2" [1 2]
    3 [tag [int] in [struct* [a [int] b [int]]] c [char]]
      [1 2 3 #"^D"] "1 (2 3) 4" [1 2 3 #"^D"]
    4 [c [char] d [double]] [#"^A" 2.5] "1 2.5" [#"^A" 2.5]
    5 [a [char] b [char] c [char]] [#"^A" #"^B" #"^C"] "1 2 3" [#"^A" #"^B" #"^C"]
    6 [a [short] b [char] c [short]] [1 #"^B" 3] "1 2 3" [1 #"^B" 3]
    7 [c [char] p [char*] q [struct* [a [int] b [int]]] n [int]]
      [#"^A" "two" 3 4 5] "1 two (3 4) 5" [#"^A" "two" 3 4 5]
    8 [f [float] c [char] g [float] d [double]] [1.5 #"^B" 3.5 4.5] "1.5 2 3.5 4.5" [1.5 #"^B" 3.5 4.5]
]
foreach [n spec values c-text read-back] structs [
    s: make struct! spec values
    size: to integer! first parse layout n none
    if size <> length? third s [print ["size of" n "is" length? third s "not" size]]
    if c-text <> dump n s [print ["C reads struct" n "as" mold dump n s]]
    t: make struct! spec none
    fill n t
    if read-back <> second t [print ["struct" n "reads back as" mold second t]]
]
print "layouts checked"
;== layouts checked

; A struct that C fills whole, through a routine that writes its size in
; bytes, leaves the bytes after it alone.
s: make struct! [a [char] b [double] c [char]] none
guard: make struct! [x [int]] [77]
fill-bytes: make routine! [p [struct!] n [int]] lib "fill_bytes"
fill-bytes s length? third s
show guard/x ;== 77
show length? third s ;== 24

run-table "sizes" [
    [length? third make struct! [a [char] b [int]] none] 8
    [length? third make struct! [a [char] b [char]] none] 2
    [length? third make struct! [[align 4] a [char] b [char]] none] 4
    [length? third make struct! [[align 8] a [char] b [double] c [short]] none] 24
    [length? third make struct! [a [char] b [double] c [short]] none] 24
    [length? third make struct! ["doc" a [short] b [long]] none] 16
    [length? third make struct! [p [char*] c [char]] none] 16
    [length? third make struct! [] none] 0
    [length? third make struct! [a [int] return: [int]] none] 4
]
;== sizes 9 cases

run-table "fields" [
    [second make struct! [x [int] y [int]] [1 2]] [1 2]
    [third make struct! [x [int] y [int]] [1 2]] #{0100000002000000}
    [second make struct! [x [int] y [int]] [1]] [1 0]
    [second make struct! [x [int] y [double]] [1.9 3]] [1 3.0]
    [second make struct! [x [int] y [int]] none] [0 0]
    [second make struct! [c [char] s [char*]] none] [#"^@" ""]
    [s: make struct! [v [short]] none s/v: 65535 s/v] 65535
    [s: make struct! [v [short]] none s/v: -1 s/v] 65535
    [s: make struct! [v [int]] none s/v: -1 s/v] -1
    [s: make struct! [v [long]] none s/v: -5 s/v] -5
    [s: make struct! [v [float]] none s/v: 0.5 s/v] 0.5
    [s: make struct! [v [char*]] none s/v: "abc" s/v] "abc"
    [s: make struct! [v [char-array 2]] ["abcd"] s/v] "ab"
    [s: make struct! [v [char]] none s/v: #"x" s/v] #"x"
    [s: make struct! [x [int]] none s/y] [error script/invalid-path]
    [s: make struct! [x [int]] none s/1] [error script/invalid-path]
    [s: make struct! [x [int]] none s/x: "a"] [error script/expect-set]
    [make struct! [x [int]] ["a"]] [error script/expect-set]
    [make struct! [x [int]] [3000000000.0]] [error math/overflow]
    [make struct! [x [int64]] none] [error script/invalid-arg]
    [make struct! [x int] none] [error script/invalid-arg]
    [make struct! [x [email!]] none] [error script/invalid-arg]
    [make struct! [x [function!]] none] [error script/invalid-arg]
    [make struct! [[align 3] x [int]] none] [error script/invalid-arg]
    [make struct! 5 none] [error script/invalid-arg]
    [make struct! [x [int]] 5] [error script/invalid-arg]
    [first make struct! [x [int]] none] [x [int]]
    [equal? make struct! [x [int]] none 1] none
    [fourth make struct! [x [int]] none] [error script/cannot-use]
]
;== fields 29 cases

; A struct from another struct copies its spec; memory is its own.
a: make struct! [x [int]] [5]
b: make struct! a [6]
show reduce [a/x b/x] ;== [5 6]

; Nested structs take flat initial values, or a block, or a struct.
spec: [inner [struct* [a [int] b [int]]] c [int]]
s: make struct! spec [1 2 3]
show reduce [s/inner/a s/inner/b s/c] ;== [1 2 3]
show second s ;== [1 2 3]
s/inner/b: 20
show second s ;== [1 20 3]
s/inner: [7 8]
show second s ;== [7 8 3]
s/inner: make struct! [a [int] b [int]] [9 10]
show second s ;== [9 10 3]
show second make struct! spec [[4 5] 6] ;== [4 5 6]
show second make struct! spec none ;== [0 0 0]

; A NULL struct* field reads as none, not as a struct over address 0.
outer-null: make routine! [return: [struct! [tag [int] in [struct* [a [int] b [int]]] c [char]]]] lib "outer_with_null"
o: outer-null
show o/tag ;== 5
show o/in ;== none
show second o ;== [5 none #"q"]
s/inner: none
show s/inner ;== none

; A struct over a binary shares its bytes.
bin: #{01000000}
s: make struct! [x [int]] bin
show s/x ;== 1
s/x: 2
show bin ;== #{02000000}
show same? third s bin ;== true

; A binary shorter than the struct is never read or written past its end,
; nor handed to C.
short: #{0100}
s: make struct! [x [char] y [int]] short
show s/x ;== #"^A"
show error-of [s/y] ;== script/past-end
show error-of [s/y: 5] ;== script/past-end
show error-of [second s] ;== script/past-end
show error-of [fill-bytes s 8] ;== script/past-end
show short ;== #{0100}
; The binary shortened after the struct was made: the same.
bin: #{0100000002000000}
s: make struct! [x [int] y [int]] bin
clear skip bin 4
show s/x ;== 1
show error-of [s/y] ;== script/past-end

; Mold and construction syntax.
s: make struct! [x [int] y [char*]] [1 "a"]
show s ;== make struct! [x [int] y [char*]] [1 "a"]
c: load "#[struct! [x [int] y [int]] [3 4]]"
show second c ;== [3 4]
show error-of [load "#[struct! 5]"] ;== syntax/invalid

; Kept structs are freed with free; a plain one too, harmlessly.
k: make struct! [[save] x [int]] [4]
free k
show k/x ;== 4
free make struct! [x [int]] none
