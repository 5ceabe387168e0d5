Tovra [Title: "Words: case, aliases and conversions"]

print strict-equal? 'abc 'ABC                 ;== true
print strict-equal? 'abc first [abc:]         ;== false
print equal? 'abc first [abc:]                ;== true
print same? 'abc 'abc                         ;== true
print lesser? 'abc 'ABD                       ;== true

; A case variant met only after an alias still names the same word.
alias 'print "prynt"
do "prynt 7"                                  ;== 7
do "pRiNt 42"                                 ;== 42
print error? try [alias 'append "prynt"]      ;== true

print set-word? to set-word! "xyfoo"          ;== true
print lit-word? to lit-word! next next "xyfoo" ;== true
print error? try [to word! ""]                ;== true
print error? try [to word! 12]                ;== true
