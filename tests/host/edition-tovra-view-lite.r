Tovra [Title: "Edition tovra-view-lite"]
;; edition: tovra-view-lite
print system/product ;== View
print port? p: open event://                ;== true
close p
