Tovra [Title: "System object, boot texts and the error catalogue"]

; ---- system fields and their starting values --------------------------------
print system/console/prompt = ">> "                 ;== true
print system/console/result = "== "                 ;== true
print system/console/escape                         ;== (escape)
print system/options/binary-base                    ;== 16
print system/version/1                              ;== 2
print copy/part mold system/version 5               ;== 2.7.8
print system/product                                ;== Command
print object? system/words                          ;== true
print same? :system Tovra                           ;== true
print system/core/4                                 ;== 0
print length? system/locale/months                  ;== 12
print first system/locale/months                    ;== January
print last system/locale/months                     ;== December
print length? system/locale/days                    ;== 7
print first system/locale/days                      ;== Monday
print last system/locale/days                       ;== Sunday
print block? system/components                      ;== true
print function? :system/stats                       ;== false
print native? get in system 'stats                  ;== true
print system/network/host-address                   ;== 0.0.0.0

; ---- templates in system/standard, in the order native code counts ----------
print mold copy/part next first system/standard 11
;== [script port port-flags email face sound error port-state compress checksum net-interface]
print system/standard/script/Title                  ;== Untitled
print mold next first system/standard/error
;== [code type id arg1 arg2 arg3 near where]
print length? next first system/standard/port       ;== 45
print system/standard/port/rts-cts                  ;== true
print mold next first system/standard/port-state
;== [flags misc tail num with custom index func fpos inBuffer outBuffer]

; ---- the catalogue: code = category base + id position --------------------------
print mold next first system/error
;== [throw note syntax script math access command resv700 user internal]
print error-of [make error! [script no-value x]]    ;== script/no-value
print error-of [make error! [script permission x]]  ;== script/permission
print error-of [make error! [math positive]]        ;== math/positive
print error-of [make error! [access invalid-path x]] ;== access/invalid-path
print error-of [make error! [access not-open-lib]]  ;== access/not-open-lib
print error-of [make error! [command ssl-error x]]  ;== command/ssl-error
print error-of [make error! [internal bad-internal]] ;== internal/bad-internal
print error-of [make error! "oops"]                 ;== user/message
print error-of [1 / 0]                              ;== math/zero-divide
print system/error/math/type                        ;== Math Error
print system/error/syntax/header                    ;== Script is missing a Tovra header
print mold system/error/script/no-value             ;== [:arg1 "has no value"]
print none? system/error/resv700                    ;== true

; ---- built-in words and texts are data, not code ------------------------------
print value? 'action                                ;== false
print value? 'infix                                 ;== false

; ---- native stays callable after boot, with nothing left to bind -----------
print error-of [native [a]]                         ;== internal/bad-internal
print error-of [x: native []]                       ;== internal/bad-internal

; ---- stats answers ----------------------------------------------------------------
print integer? stats                                ;== true
print positive? stats                               ;== true

; ---- edition tests and the script's directory -----------------------------------
print [tovra-command? tovra-pro? view? link?]       ;== true false false false
print (last split-path system/options/path) = last split-path first split-path system/options/script
;== true
