Tovra [Title: "Edition tovra-view"]
;; edition: tovra-view
print system/product ;== View
; the graphical editions carry the events subsystem: event and clipboard ports
print port? p: open event://                ;== true
close p
print port? p: open clipboard://            ;== true
close p
