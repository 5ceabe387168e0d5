Tovra [Title: "Edition tovra-view"]
;; edition: tovra-view
print system/product ;== View
; A graphical edition links the display libraries (the console editions do
; not: lazy-libraries.r).
print found? find read %/proc/self/maps "libX11" ;== true
