Tovra [Title: "secure: the dialect, query, levels per kind and raising"]
; The run starts with everything allowed (-s); query changes nothing.
probe secure query
;== [net allow library allow shell allow registry allow envr allow file allow]
print equal? secure query secure query  ;== true

; Bad arguments raise and change nothing.
print error-of [secure bogus]                     ;== script/invalid-arg
print error-of [secure [net]]                     ;== script/invalid-arg
print error-of [secure [net read]]                ;== script/invalid-arg
print error-of [secure [net 1]]                   ;== script/invalid-arg
print error-of [secure [bogus quit]]              ;== script/invalid-arg
print error-of [secure ["net" quit]]              ;== script/invalid-arg
print error-of [secure [file [quit]]]             ;== script/no-op-arg
print error-of [secure [file [quit bogus]]]       ;== script/invalid-arg
print error-of [secure [file [read quit]]]        ;== script/invalid-arg
print error-of [secure [file [quit read write]]]  ;== script/invalid-arg
print error-of [secure [file ask %/x]]            ;== script/invalid-arg
probe secure query
;== [net allow library allow shell allow registry allow envr allow file allow]

; `none` allows net and files and leaves the other kinds as they were.
secure [shell throw envr ask]
probe secure none
;== [net allow library allow shell throw registry allow envr ask file allow]
probe secure query
;== [net allow library allow shell throw registry allow envr ask file allow]

; The answer is always the policy before the call.
probe secure [net throw library ask shell quit registry throw envr ask]
;== [net allow library allow shell throw registry allow envr ask file allow]
probe secure query
;== [net throw library ask shell quit registry throw envr ask file allow]

; A file policy block names nibbles; the others keep the default.
secure [file [throw read ask write]]
probe secure query
;== [net throw library ask shell quit registry throw envr ask file [throw read ask write allow execute]]

; A rule given before the key `file` in the same block is dropped.
secure [%/C/z quit file [quit execute]]
probe secure query
;== [net throw library ask shell quit registry throw envr ask file [throw read ask write quit execute]]

; Path rules: the path is made absolute and cleaned, a trailing "/" goes,
; and only the nibbles given change what the path had.
; A rule starts from what the rules so far give its path.
secure [file [throw read ask write quit execute] %/C/safe/ [quit write] %/C/./x/../y quit %/C/y/z [quit read]]
probe secure query
;== [net throw library ask shell quit registry throw envr ask file [throw read ask write quit execute] %/C/safe [throw read quit write quit execute] %/C/y quit %/C/y/z quit]

; A level word sets net and the three file levels; the others stay.  (A
; call without the rules drops them: allowed here only because nothing
; gets less strict.)
secure quit
probe secure query
;== [net quit library ask shell quit registry throw envr ask file quit]
print equal? secure query secure query  ;== true
