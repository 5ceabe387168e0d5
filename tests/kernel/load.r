Tovra [Title: "Loader, script headers and binary text encodings"]

needs-error: func [needs /local e] [
    either error? set/any 'e try [load/header rejoin ["Tovra [Needs: " needs "] 1"]] [
        e: disarm :e
        reduce [error-name e e/arg1 e/arg2]
    ] ['passes]
]

; ---- finding the header ---------------------------------------------------
h: first load/header "From: a@b.com^/Subject: hi^/X: y^/Tovra [Title: {x}]^/a b"
print mold h/title                              ;== "x"
print mold next load/header "From: a@b.com^/Tovra [Title: {x}]^/a b"
;== [
;==     a b
;== ]
print mold script? "x^/  tovra [] a"            ;== "tovra [] a"
print mold script? "no header"                  ;== none
print mold script? "a^Mb^/c^M^/Tovra [] x"       ;== "Tovra [] x"
print mold load "[Tovra [] a b] c"
;== [a b
;== ]
print mold load "[Tovra [Title: {e}]^/a^/] c"   ;== a
h: first load/header "Tovra [Title: {t} Date: 1-Jan-2000 Version: 1.2.3] 1"
print [h/title h/date h/version]                ;== t 1-Jan-2000 1.2.3
print error-of [load/header "a b"]              ;== syntax/header

; ---- Content: true keeps the whole text -------------------------------------
text: "x^/Tovra [Content: true]^/1 2"
h: first load/header text
print equal? h/content text                     ;== true

; ---- Needs -------------------------------------------------------------------
print mold needs-error "2.7.8"                  ;== passes
print mold needs-error "[core 1.0.0]"           ;== passes
print mold needs-error "99.0.0"                 ;== [script/needs Command 99.0.0]
print mold needs-error "[nosuch]"               ;== [script/needs nosuch none]
print mold needs-error "[core 99.0.0]"          ;== [script/needs core 99.0.0]

; ---- load modes --------------------------------------------------------------
print mold load/next "a b"                      ;== [a " b"]
print mold load/next ""
;== [
;== ]
print mold load/all "a"
;== [a
;== ]
print mold load "a"                             ;== a
print mold load/markup "a<b>c<!-- x -->"        ;== ["a" <b> "c" <!-- x -->]

; ---- binary text encodings ---------------------------------------------------
print enbase/base "abc" 16                      ;== 616263
print enbase "abc"                              ;== YWJj
print mold enbase/base "a" 8                    ;== none
print mold debase "YWJj"                        ;== #{616263}
print mold debase/base "6162 63" 16             ;== #{616263}
print mold debase/base "616" 16                 ;== none
print mold debase/base "0110000101100010" 2     ;== #{6162}
print mold debase "YQ"                          ;== none
b: #{000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F}
print mold b
;== #{
;== 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
;== }
system/options/binary-base: 2
print mold #{010203040506070809}
;== 2#{
;== 0000000100000010000000110000010000000101000001100000011100001000
;== 00001001}
system/options/binary-base: 64
print mold #{616263}                            ;== 64#{YWJj}
system/options/binary-base: 16
