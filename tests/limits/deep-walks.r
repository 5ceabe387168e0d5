Tovra [Title: "Binding and molding data a million levels deep"]
;; skip-torture
;; timeout: 300

; The walks of deep-builds.r that bind and mold.  The way each line states
; its outcome is told in data/deep-setup.r.
do %data/deep-setup.r   ; result-kind, nest, deep-data
deep: deep-data 1000000
innermost: func [b] [while [block? first b] [b: first b] b]

; ---- binding: a work list, so any depth is bound and unbound -----------------------
o: context [x: 1]
print result-kind [bind deep o]                         ;== block!
print get first innermost deep                          ;== 1
print result-kind [unbind deep]                         ;== block!
print get first innermost deep                          ;== 1
print result-kind [unbind/deep deep]                    ;== block!
print mold bound? first innermost deep                  ;== none

; ---- text ----------------------------------------------------------------------
print result-kind [mold deep]                           ;== stack-overflow
print result-kind [mold/all deep]                       ;== stack-overflow
print result-kind [mold/flat deep]                      ;== stack-overflow
print result-kind [form deep]                           ;== stack-overflow
print result-kind [to string! deep]                     ;== stack-overflow
print result-kind [remold [deep]]                       ;== stack-overflow
print result-kind [reform [deep]]                       ;== stack-overflow
print result-kind [save #{} deep]                       ;== stack-overflow
print result-kind [probe deep]                          ;== stack-overflow
print result-kind [print deep]                          ;== stack-overflow
print result-kind [? deep]                              ;== stack-overflow
print result-kind [?? deep]                             ;== stack-overflow
print result-kind [new-line/all deep true]              ;== block!

recycle
print "still running"                                   ;== still running
