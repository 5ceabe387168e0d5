Tovra [Title: "crypt port: AES vectors, the OpenSSL ciphers against openssl enc, key and padding rules"]
crypt-port: func [dir alg key opts] [
    open make port! compose [scheme: 'crypt direction: (to-lit-word dir) algorithm: (to-lit-word alg) key: (key) (opts)]
]
; Runs data through a crypt port in one write, finishes it, answers the output.
run: func [dir alg key data opts /local p] [
    p: crypt-port dir alg key opts
    insert p data
    update p
    also any [copy p #{}] close p
]
hex: func [b] [enbase/base b 16]
; The same through `openssl enc` (no padding; the legacy provider has the
; old ciphers).
; Files go to the test's own home directory, not beside the script.
home: to-tovra-file join get-env "HOME" "/"
ossl: func [cipher key iv data /dec] [
    write/binary home/plain.bin data
    call/wait/shell rejoin [
        "openssl enc " either dec ["-d "][""] "-" cipher " -provider legacy -provider default -nopad -K " hex key
        either iv [join " -iv " hex iv][""] " -in " to-local-file home/plain.bin " -out " to-local-file home/out.bin " 2>/dev/null"]
    read/binary home/out.bin
]

; ---- AES: FIPS-197 appendix C, one block each way ---------------------------------
pt: #{00112233445566778899AABBCCDDEEFF}
foreach [key ct] [
    #{000102030405060708090A0B0C0D0E0F} #{69C4E0D86A7B0430D8CDB78070B4C55A}
    #{000102030405060708090A0B0C0D0E0F1011121314151617} #{DDA97CA4864CDFE06EAF70A0EC0D7191}
    #{000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F} #{8EA2B7CA516745BFEAFC49904B496089}
] [
    print [equal? ct run 'encrypt 'rijndael key pt [block-chaining: 'ecb]
           equal? pt run 'decrypt 'rijndael key ct [block-chaining: 'ecb]]
]
;== true true
;== true true
;== true true

; ---- AES: SP 800-38A CBC and ECB vectors ------------------------------------------
sp-plain: #{6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E5130C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710}
iv: #{000102030405060708090A0B0C0D0E0F}
k128: #{2B7E151628AED2A6ABF7158809CF4F3C}
cbc128: #{7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B273BED6B8E3C1743B7116E69E222295163FF1CAA1681FAC09120ECA307586E1A7}
print equal? cbc128 run 'encrypt 'rijndael k128 sp-plain [init-vector: iv]        ;== true
print equal? sp-plain run 'decrypt 'rijndael k128 cbc128 [init-vector: iv]        ;== true
k192: #{8E73B0F7DA0E6452C810F32B809079E562F8EAD2522C6B7B}
print hex copy/part run 'encrypt 'rijndael k192 sp-plain [init-vector: iv] 16    ;== 4F021DB243BC633D7178183A9FA071E8
k256: #{603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4}
print hex copy/part run 'encrypt 'rijndael k256 sp-plain [block-chaining: 'ecb] 16 ;== F3EED1BDB5D2A03C064B5A7E3DB181F8
; CBC of two blocks is ECB of the first, then ECB of the second XOR the first cipher block.
two: copy/part sp-plain 32
c: run 'encrypt 'rijndael k128 two []
c1: run 'encrypt 'rijndael k128 copy/part two 16 [block-chaining: 'ecb]
c2: run 'encrypt 'rijndael k128 (skip two 16) xor c1 [block-chaining: 'ecb]
print equal? c join c1 c2                                                          ;== true
; Against openssl as well, with AES-256 CBC over many blocks.
big: #{} loop 300 [append big #{0123456789ABCDEF}]
print equal? ossl "aes-256-cbc" k256 iv big run 'encrypt 'rijndael k256 big [init-vector: iv]  ;== true

; ---- Blowfish, DES, triple DES, RC4 against openssl enc, both ways ----------------
k8: #{0123456789ABCDEF}
k16: #{0123456789ABCDEFFEDCBA9876543210}
k24: #{0123456789ABCDEFFEDCBA987654321089ABCDEF01234567}
iv8: #{A0A1A2A3A4A5A6A7}
msg: copy/part big 64
foreach [alg cipher key opts iv] reduce [
    'blowfish "bf-cbc" k16 [init-vector: iv8] iv8
    'blowfish "bf-ecb" k16 [block-chaining: 'ecb] none
    'des "des-cbc" k8 [init-vector: iv8] iv8
    'des "des-ecb" k8 [block-chaining: 'ecb] none
    'des2 "des-ede-cbc" k16 [init-vector: iv8] iv8
    'des2 "des-ede" k16 [block-chaining: 'ecb] none
    'des3 "des-ede3-cbc" k24 [init-vector: iv8] iv8
    'des3 "des-ede3" k24 [block-chaining: 'ecb] none
    'arcfour "rc4" k16 [] none
] [
    opts: compose [(opts) init-vector: (iv)]
    c: run 'encrypt alg key msg opts
    print [alg cipher equal? c ossl cipher key iv msg
           equal? msg run 'decrypt alg key c opts
           equal? msg ossl/dec cipher key iv c]
]
;== blowfish bf-cbc true true true
;== blowfish bf-ecb true true true
;== des des-cbc true true true
;== des des-ecb true true true
;== des2 des-ede-cbc true true true
;== des2 des-ede true true true
;== des3 des-ede3-cbc true true true
;== des3 des-ede3 true true true
;== arcfour rc4 true true true

; A message written in pieces gives the same output as one write; the RC4
; stream and the CBC chain carry over.
foreach alg [blowfish rijndael des3 arcfour] [
    key: either alg = 'des3 [k24][k16]
    p: crypt-port 'encrypt alg key []
    foreach n [1 7 3 16 9 28] [insert p copy/part msg n msg: skip msg n]
    msg: head msg
    update p
    print [alg equal? copy p run 'encrypt alg key copy/part msg 64 []]
    close p
]
;== blowfish true
;== rijndael true
;== des3 true
;== arcfour true

; ---- padding -----------------------------------------------------------------------
ten: #{00010203040506070809}
c: run 'encrypt 'blowfish k8 ten [padding: true]
print length? c                                                                   ;== 16
print equal? ten run 'decrypt 'blowfish k8 c [padding: true]                     ;== true
print length? run 'encrypt 'blowfish k8 copy/part big 16 [padding: true]         ;== 24
; The full pad block decrypts to eight bytes of which the last is 8.
c: run 'encrypt 'blowfish k8 copy/part big 16 [padding: true]
print hex skip run 'decrypt 'blowfish k8 c [] 16                                  ;== 0000000000000008
; Without padding 11 bytes become 16, the missing five zero before encryption.
c: run 'encrypt 'des k8 copy/part big 11 []
print length? c                                                                   ;== 16
print hex skip run 'decrypt 'des k8 c [] 11                                       ;== 0000000000
; Pad bytes are never handed out before the end: a reader that takes what is
; there before update gets only bytes of the message.
c: run 'encrypt 'rijndael k16 copy/part big 40 [padding: true]
p: crypt-port 'decrypt 'rijndael k16 [padding: true]
insert p copy/part c 32
early: any [copy p #{}]
print length? early                                                               ;== 16
insert p skip c 32
update p
print equal? copy/part big 40 join early copy p                                   ;== true
close p
; A last byte that is no valid count removes nothing.
c: run 'encrypt 'blowfish k8 #{0102030405060700} []
print hex run 'decrypt 'blowfish k8 c [padding: true]                             ;== 0102030405060700

; ---- keys and strength ---------------------------------------------------------------
; strength 56 with an 8-byte DES key uses the first seven bytes, spread to eight.
p: crypt-port 'encrypt 'des #{FFFFFFFFFFFFFF00} [strength: 56]
print p/strength                                                                  ;== 56
insert p msg update p c: copy p close p
print equal? c run 'encrypt 'des #{FEFEFEFEFEFEFEFE} msg []                       ;== true
print error-of [crypt-port 'encrypt 'des k8 [strength: 40]]                       ;== access/invalid-spec
codes: copy [] foreach alg [rijndael des des2 des3 arcfour] [append/only codes error-of [crypt-port 'encrypt alg k24 [strength: 'export]]]
print mold codes                                                                  ;== [access/invalid-spec access/invalid-spec access/invalid-spec access/invalid-spec access/invalid-spec]
p: crypt-port 'encrypt 'blowfish k16 [strength: 'export]
print p/strength                                                                  ;== 56
close p
p: crypt-port 'encrypt 'rijndael k24 []
print p/strength                                                                  ;== 192
close p
k40: join k256 #{0102030405060708}
p: crypt-port 'encrypt 'rijndael k40 []
print p/strength                                                                  ;== 256
close p
print equal? run 'encrypt 'rijndael k40 msg [] run 'encrypt 'rijndael k256 msg [] ;== true
print equal? run 'encrypt 'arcfour join k16 k16 msg [] run 'encrypt 'arcfour k16 msg []  ;== true
codes: copy [] foreach alg [blowfish des des2 des3 arcfour] [append/only codes error-of [crypt-port 'encrypt alg #{} []]]
print mold codes                                                                  ;== [access/invalid-spec access/invalid-spec access/invalid-spec access/invalid-spec access/invalid-spec]
; A key shorter than the size the cipher takes is refused, never stretched;
; so is a short chaining block.
print error-of [crypt-port 'encrypt 'rijndael #{0102030405} []]                   ;== access/invalid-spec
print error-of [crypt-port 'encrypt 'rijndael join k16 #{01} []]                  ;== access/invalid-spec
print error-of [crypt-port 'encrypt 'blowfish k8 [init-vector: #{0102}]]         ;== access/invalid-spec
; A string key works like its bytes.
print equal? run 'encrypt 'blowfish "abcdefgh" msg [] run 'encrypt 'blowfish #{6162636465666768} msg []  ;== true

; ---- bad specifications ------------------------------------------------------------
print error-of [crypt-port 'sideways 'blowfish k8 []]                             ;== access/invalid-spec
print error-of [crypt-port 'encrypt 'rot13 k8 []]                                 ;== access/invalid-spec
print error-of [open make port! [scheme: 'crypt direction: 'encrypt key: 12]]    ;== access/invalid-spec
print error-of [open crypt://host]                                                ;== access/invalid-spec
; The default algorithm is blowfish.
print equal? run 'encrypt 'blowfish k8 msg [] (p: open make port! compose [scheme: 'crypt direction: 'encrypt key: (k8)] insert p msg update p copy p)  ;== true
close p
print crypt-strength?                                                             ;== full
; Actions the scheme does not have.
p: crypt-port 'encrypt 'blowfish k8 []
print [error-of [query p] error-of [set-modes p [secure: true]]]                   ;== script/bad-port-action script/bad-port-action
close p

; ---- reading in small pieces -----------------------------------------------------
p: crypt-port 'encrypt 'arcfour k16 []
insert p big
buf: make binary! 100
got: #{}
while [0 < read-io p clear buf 100] [append got buf]
print equal? got run 'encrypt 'arcfour k16 big []                                  ;== true
print read-io p clear buf 100                                                     ;== 0
insert p "more"
print length? copy p                                                              ;== 4
close p
