Tovra [Title: "The cryptography subsystem maps OpenSSL only when a cipher needs it"]
mapped?: func [name] [found? find read %/proc/self/maps name]
print [mapped? "libcrypto" mapped? "libssl"]                   ;== false false
print crypt-strength?                                          ;== full
k: rsa-make-key
; AES is our own: a rijndael port needs no library.
p: open make port! [scheme: 'crypt direction: 'encrypt algorithm: 'rijndael key: #{000102030405060708090A0B0C0D0E0F}]
insert p #{00112233445566778899AABBCCDDEEFF} update p
print enbase/base copy p 16                                    ;== 69C4E0D86A7B0430D8CDB78070B4C55A
close p
print [mapped? "libcrypto" mapped? "libssl"]                   ;== false false
p: open make port! [scheme: 'crypt direction: 'encrypt algorithm: 'blowfish key: "abcdefgh"]
close p
print [mapped? "libcrypto" mapped? "libssl"]                   ;== true false
