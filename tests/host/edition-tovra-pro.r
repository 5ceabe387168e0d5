Tovra [Title: "Edition tovra-pro"]
;; edition: tovra-pro
print system/product ;== Pro
; the console editions do not carry the events subsystem
print error? try [open event://]            ;== true
print error? try [open clipboard://]        ;== true
