Tovra [Title: "System objects replaced by a script"]

; Native code reads system/script, system/options and the templates of
; system/standard by field number.  A script may put anything there; what it
; leaves must never be read past its end.  After each replacement, loading a
; script with a header, running one, opening a port and raising an error
; still work.
change-dir dirize to-tovra-file get-env "HOME"
script: join what-dir %system-replaced-child.r
write script {Tovra [Title: "Child" Name: child] print "child ran"}
still-works: does [
    print mold select first load/header "Tovra [Title: {t}] 1" 'title
    do script
    print port? p: open %.
    close p
    print error-of [1 / 0]
]

system/standard/script: 42
system/script: "not an object"
still-works
;== "t"
;== child ran
;== true
;== math/zero-divide

system/standard: make object! [face: none]
still-works
;== "t"
;== child ran
;== true
;== math/zero-divide

system/standard: none
system/script: make object! [x: 1]
system/options: none
still-works
;== "t"
;== child ran
;== true
;== math/zero-divide

delete script
