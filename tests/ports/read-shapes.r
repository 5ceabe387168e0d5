Tovra [Title: "Files of every shape read whole and by lines"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %shapes
change-dir %shapes/

; Each file is written as bytes: read gives the text with CR LF, LF CR, CR
; and LF each turned into one LF; read/lines the lines without their ends.
shape: func [bytes [binary!]] [
    write/binary %f.bin bytes
    print [mold read %f.bin mold read/lines %f.bin]
]
shape #{}  ;== "" []
shape #{6F6E65}  ;== "one" ["one"]
shape #{6F6E650A}  ;== "one^/" ["one"]
shape #{0A}  ;== "^/" [""]
shape #{0A0A}  ;== "^/^/" ["" ""]
shape #{610D0A620D0A}  ;== "a^/b^/" ["a" "b"]
shape #{610D62}  ;== "a^/b" ["a" "b"]
shape #{610D}  ;== "a^/" ["a"]
shape #{0D}  ;== "^/" [""]
shape #{610A0D62}  ;== "a^/b" ["a" "b"]
shape #{610D0D0A62}  ;== "a^/^/b" ["a" "" "b"]

; NUL bytes and bytes that are no UTF-8 come through as they are.
bytes-of: func [bytes [binary!] /local t l] [
    write/binary %f.bin bytes
    t: read %f.bin
    l: read/lines %f.bin
    print [length? t mold to binary! t length? l mold collect [foreach x l [keep to binary! x]]]
]
bytes-of #{61000A0062}  ;== 5 #{61000A0062} 2 [#{6100} #{0062}]
bytes-of #{FF0AC3}  ;== 3 #{FF0AC3} 2 [#{FF} #{C3}]
bytes-of #{E282AC0AE282}  ;== 6 #{E282AC0AE282} 2 [#{E282AC} #{E282}]
bytes-of #{C0800D0AFE}  ;== 4 #{C0800AFE} 2 [#{C080} #{FE}]

mib: 1048576
rep: func [unit [binary!] n [integer!] /local b] [
    b: copy unit
    while [(length? b) < (n * length? unit)] [append b b]
    copy/part b n * length? unit
]

; A line end at the 1 MiB mark, split across it or not: the whole text's
; length, the line count, each line's length, the bytes about the mark.
a: rep #{61} mib - 1
at-mark: func [ending [binary!] /local t l] [
    write/binary %f.bin append copy a ending
    t: read %f.bin
    l: read/lines %f.bin
    print [length? t length? l collect [foreach x l [keep length? x]] mold to binary! skip t mib - 2]
]
at-mark #{0D0A62}  ;== 1048577 2 1048575 1 #{610A62}
at-mark #{0A0D62}  ;== 1048577 2 1048575 1 #{610A62}
at-mark #{0D}  ;== 1048576 1 1048575 #{610A}
at-mark #{0D0D}  ;== 1048577 2 1048575 0 #{610A0A}
at-mark #{0A}  ;== 1048576 1 1048575 #{610A}
at-mark #{62}  ;== 1048576 1 1048576 #{6162}
at-mark #{}  ;== 1048575 1 1048575 #{61}

; One line of over 3 MiB without an end.
write/binary %f.bin rep #{7A} 3 * mib + 5
l: read/lines %f.bin
print [length? l length? first l length? read %f.bin]  ;== 1 3145733 3145733

; Files of more than 4 MiB read whole come out byte for byte.
d: rep #{6162630A} mib + 3
write/binary %f.bin d
t: read %f.bin
print [length? t equal? t to string! d length? read/lines %f.bin]  ;== 4194316 true 1048579
d: rep #{61620D0A} mib + 3
write/binary %f.bin d
t: read %f.bin
print [length? t length? read/lines %f.bin equal? t to string! rep #{61620A} mib + 3]  ;== 3145737 1048579 true
print equal? read/binary %f.bin d  ;== true
