Tovra [Title: "Edition tovra-view-lite"]
;; edition: tovra-view-lite
print system/product ;== View
