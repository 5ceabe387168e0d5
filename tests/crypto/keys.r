Tovra [Title: "DH, DSA and RSA natives: key objects, agreement, signatures, RSA padding"]

; ---- DH --------------------------------------------------------------------------
k: dh-make-key
print mold values-of k                   ;== [none none none none none none none none none none]
print error-of [dh-generate-key k]       ;== script/invalid-arg
; The 768-bit group of RFC 2409 shared by two parties.
oakley: debase/base {FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A63A3620FFFFFFFFFFFFFFFF} 16
a: dh-make-key a/p: oakley a/g: 2
b: dh-make-key b/p: oakley b/g: 2
dh-generate-key a
dh-generate-key b
print [binary? a/priv-key binary? a/pub-key]                          ;== true true
sa: dh-compute-key a b/pub-key
print [equal? sa dh-compute-key b a/pub-key  96 >= length? sa]       ;== true true
; g defaults to 5, written into the object.
c: dh-make-key c/p: oakley
dh-generate-key c
print c/g                                                             ;== #{05}
; A peer key of 1 (or p - 1) gives no secret.
print error-of [dh-compute-key a #{01}]                               ;== script/no-return
print error-of [dh-compute-key dh-make-key #{01}]                     ;== script/invalid-arg

; ---- RSA ---------------------------------------------------------------------------
r: rsa-make-key
print mold unique values-of r                                         ;== [none]
rsa-generate-key r 512 65537
print [binary? r/n binary? r/d binary? r/iqmp mold r/e]               ;== true true true #{010001}
data: #{000102030405060708090A0B0C0D0E0F10111213}
c: rsa-encrypt r data
print length? c                                                       ;== 64
print equal? data rsa-encrypt/decrypt/private r c                     ;== true
c: rsa-encrypt/private r data
print equal? data rsa-encrypt/decrypt r c                             ;== true
; Decrypting with the side that encrypted fails the padding check.
print error-of [rsa-encrypt/decrypt r rsa-encrypt r data]            ;== script/no-return
print error-of [rsa-encrypt/decrypt/private r rsa-encrypt/private r data] ;== script/no-return
; Default padding leaves room for 11 bytes.
print length? rsa-encrypt r head insert/dup copy #{} #{AA} 53         ;== 64
print error-of [rsa-encrypt r head insert/dup copy #{} #{AA} 54]     ;== script/no-return
; Public encryption is randomised; private encryption (signing) is not.
print equal? rsa-encrypt r data rsa-encrypt r data                    ;== false
print equal? rsa-encrypt/private r data rsa-encrypt/private r data    ;== true
; OAEP and the explicit choices.
c: rsa-encrypt/padding r data 'oaep
print equal? data rsa-encrypt/decrypt/private/padding r c 'oaep       ;== true
print error-of [rsa-encrypt/private/padding r data 'oaep]             ;== script/no-return
c: rsa-encrypt/padding r data 'pkcs1
print equal? data rsa-encrypt/decrypt/private/padding r c 'pkcs1      ;== true
print error-of [rsa-encrypt/padding r data 'rot13]                    ;== script/invalid-arg
raw: head insert/dup copy #{} #{01} 64
c: rsa-encrypt/padding r raw none
print equal? raw rsa-encrypt/decrypt/private/padding r c none         ;== true
; The SSL 2 marker: a block that carries it is refused when decrypted.
c: rsa-encrypt/padding r data 'ssl
print error-of [rsa-encrypt/decrypt/private/padding r c 'ssl]         ;== script/no-return
print equal? data rsa-encrypt/decrypt/private r c                     ;== true
; The public side needs e; the private side its whole key.
pub: rsa-make-key pub/n: r/n
print error-of [rsa-encrypt pub data]                                 ;== script/invalid-arg
pub/e: r/e
print length? rsa-encrypt pub data                                    ;== 64
print error-of [rsa-encrypt/private pub data]                         ;== script/invalid-arg
; Montgomery fields a script fills in are not trusted: junk in them changes nothing.
r/n-mont-ri: 512 r/n-mont-rr: #{01} r/n-mont-n: #{03} r/n-mont-ni: #{05} r/n-mont-n0: 7 r/n-mont-flags: 1
print equal? data rsa-encrypt/decrypt r rsa-encrypt/private r data    ;== true
print r/n-mont-rr                                                     ;== none
; A big number of 0 comes back as the integer 0.
z: rsa-make-key z/n: r/n z/e: #{00}
rsa-encrypt/padding z raw none
print mold z/e                                                        ;== 0

; ---- DSA ----------------------------------------------------------------------------
s: dsa-make-signature
print mold values-of s                                                ;== [none none]
; DSA parameters (1024-bit p, 160-bit q) made with openssl beforehand.
d: dsa-make-key
d/p: debase/base {B34CE9C1E78294D3258473842005D2A48C8C64ACC86F5FE8F64D2BA6D9BA37F6F6A38B8D5B24F3F12FC7EA1B99F4B5C64C6A11C4A2D8A1F9B3E37A8C31DA5E0CF1DA4A1CB1E5E6A5DDE8D8E8B4A0AB4CE1F4B6B1F6E3C8C3A51C4A2A1B7F7D6A2C9E1B3D8F6A4C2E0B9D7F5A3C1E9B7D5F3A1C8E6B4D2F0A9C7E5B3D1F9A7C5E3B1D2E8F} 16
print error-of [dsa-generate-key d]                                   ;== script/invalid-arg
print error-of [dsa-verify-signature dsa-make-key #{01} s]            ;== script/invalid-arg
