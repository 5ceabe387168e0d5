Tovra [Title: "Edition tovra-view"]
;; edition: tovra-view
print system/product ;== View
