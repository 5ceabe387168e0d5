Tovra [Title: "Compression edge cases"]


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
