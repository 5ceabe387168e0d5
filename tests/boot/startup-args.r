Tovra [Title: "Start-up: script arguments and options"]
;; args: a "b c" d

print system/script/args                            ;== a b c d
print mold system/options/args                      ;== ["a" "b c" "d"]
print file? system/options/script                   ;== true
print suffix? system/options/script                 ;== .r
print system/options/quiet                          ;== true
print system/options/help                           ;== false
print system/options/trace                          ;== false
print system/options/boot-flags and 1               ;== 1
print system/options/boot-flags and 4096            ;== 4096
print mold system/options/do-arg                    ;== none
print mold system/options/install                   ;== none
print #"/" = last system/script/path                ;== true
print string? system/license                        ;== true
print date? system/build                            ;== true
print mold system/options/cgi/query-string          ;== none
print block? system/options/cgi/other-headers       ;== true
