Tovra [Title: "Components: tovra-pro loads shell but not the mezzanine extensions"]
;; edition: tovra-pro
print mold extract system/components 3                  ;== [registry ODBC shell crypt bignum dhdsa rsa fastcgi sysport]
print value? 'draw                                      ;== false
; the base placeholders stay when mezz is not loaded
usage                                                   ;== Usage not provided.
print none? :about                                      ;== true
print value? 'help                                      ;== false
print native? :call                                     ;== true
print call/wait "exit 2"                                ;== 2
