Tovra [Title: "compress and decompress"]

; Expected bytes come from python3: zlib.compress(data).hex() plus the
; 4-byte little-endian length.

arg-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e e/arg1] ['none-raised]
]

print mold compress "abc"                       ;== #{789C4B4C4A0600024D012703000000}
print mold compress "hello hello hello hello"   ;== #{789CCB48CDC9C957C8402701680308B117000000}
print mold compress ""                          ;== #{789C03000000000100000000}
print mold compress next "xabc"                 ;== #{789C4B4C4A0600024D012703000000}
print mold compress #{616263}                   ;== #{789C4B4C4A0600024D012703000000}
print mold decompress compress "abc"            ;== "abc"
print mold decompress compress ""               ;== ""
print string? decompress compress #{00FF}       ;== true
print mold skip tail compress "abc" -4          ;== #{03000000}

big: head insert/dup copy "" "abcdefghij" 50000
print length? compress big                      ;== 1006
print equal? big decompress compress big        ;== true

; from the binary's index
print mold decompress next #{00789C4B4C4A0600024D012703000000}        ;== "abc"

; damaged input: refused, never trusted
print error-of [decompress #{}]                 ;== script/bad-press
print error-of [decompress #{0300}]             ;== script/bad-press
print error-of [decompress #{03000000}]         ;== script/bad-press
print arg-of [decompress #{010203}]             ;== -3
print error-of [decompress #{789C4B4C4A0700024D012703000000}]         ;== script/bad-press
print error-of [decompress #{789C4B4C4A0600024D012803000000}]         ;== script/bad-press
print error-of [decompress #{789C4B4C4A060003000000}]                 ;== script/bad-press
; a trailer smaller than the data: the output area is too small
print error-of [decompress #{789C4B4C4A0600024D012702000000}]         ;== script/no-memory
; a trailer far larger than the data costs nothing and changes nothing
print mold decompress #{789C4B4C4A0600024D0127FFFFFFFF}               ;== "abc"

; ---- compression edge cases ------------------------------------------------------

probe decompress compress "abc"         ;== "abc"
probe copy skip tail compress "abc" -4  ;== #{03000000}

; a trailer that states less than the real data is refused
b: compress "hello hello hello hello"
change skip tail b -4 #{05000000}
probe error-of [decompress b]           ;== script/no-memory

; ports: tovra format ends in the length, deflate in the zlib stream
p: open [scheme: 'compress direction: 'compress algorithm: 'tovra]
insert p "abcabc" update p x: copy p close p
probe copy skip tail x -4               ;== #{06000000}
probe decompress x                      ;== "abcabc"
p: open [scheme: 'compress direction: 'compress algorithm: 'deflate]
insert p "abcabc" update p y: copy p close p
probe x = join y #{06000000}            ;== true

; fed one byte at a time, the trailer never reaches inflate
p: open [scheme: 'compress direction: 'decompress]
foreach byte x [insert p to binary! to char! byte]
update p probe to string! copy p close p ;== "abcabc"
