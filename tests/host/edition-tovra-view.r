Tovra [Title: "Edition tovra-view"]
;; edition: tovra-view
print system/product ;== View
; A graphical edition links the display libraries (the console editions do
; not: lazy-libraries.r).
print found? find read %/proc/self/maps "libX11" ;== true
; the graphical editions carry the events subsystem: event and clipboard ports
print port? p: open event://                ;== true
close p
print port? p: open clipboard://            ;== true
close p
