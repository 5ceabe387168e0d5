Tovra [Title: "secure: a rule on the root covers the whole tree"]
change-dir dirize to-tovra-file get-env "HOME"
write %f.txt "f"

secure [file throw %/ [allow read]]
print read %f.txt                                   ;== f
print error-of [read %/etc/]                        ;== none
print error-of [write %f.txt "x"]                   ;== access/security
probe secure query
;== [net allow library allow shell allow registry allow envr allow file throw %/ [allow read throw write throw execute]]
