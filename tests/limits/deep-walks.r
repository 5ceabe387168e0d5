Tovra [Title: "Binding and molding data a million levels deep"]
;; skip-torture
;; timeout: 300

; The walks of deep-builds.r that bind and mold.  The way each line states
; its outcome is told in data/deep-setup.r.
do %data/deep-setup.r   ; outcome, nest, deep-data
deep: deep-data 1000000
innermost: func [b] [while [block? first b] [b: first b] b]

; ---- binding: a work list, so any depth is bound and unbound -----------------------
o: context [x: 1]
print outcome [bind deep o]                             ;== block!
print get first innermost deep                          ;== 1
print outcome [unbind deep]                             ;== block!
print get first innermost deep                          ;== 1
print outcome [unbind/deep deep]                        ;== block!
print mold bound? first innermost deep                  ;== none

; ---- text ----------------------------------------------------------------------
print outcome [mold deep]                               ;== stack-overflow
print outcome [mold/all deep]                           ;== stack-overflow
print outcome [mold/flat deep]                          ;== stack-overflow
print outcome [form deep]                               ;== stack-overflow
print outcome [to string! deep]                         ;== stack-overflow
print outcome [remold [deep]]                           ;== stack-overflow
print outcome [reform [deep]]                           ;== stack-overflow
print outcome [save #{} deep]                           ;== stack-overflow
print outcome [probe deep]                              ;== stack-overflow
print outcome [print deep]                              ;== stack-overflow
print outcome [? deep]                                  ;== stack-overflow
print outcome [?? deep]                                 ;== stack-overflow
print outcome [new-line/all deep true]                  ;== block!

recycle
print "still running"                                   ;== still running
