Tovra [Title: "Edition tovra-pro"]
;; edition: tovra-pro
print system/product ;== Pro
