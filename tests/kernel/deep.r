Tovra [Title: "Data nested a million levels deep"]
;; skip-torture

; Binding and collecting walk nested blocks without recursion, so data
; nested far deeper than the machine stack could recurse through is safe.
deep: [x]
loop 1000000 [deep: reduce [deep]]
bind deep make object! [x: 99]
recycle
recycle
print "survived"                              ;== survived
inner: deep
while [block? first inner] [inner: first inner]
print get first inner                         ;== 99
