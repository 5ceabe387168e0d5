Tovra [Title: "crypt port in an edition with blowfish and rijndael only"]
;; edition: tovra-pro
try-alg: func [alg key] [error-of [close open make port! compose [scheme: 'crypt direction: 'encrypt algorithm: (to-lit-word alg) key: (key)]]]
codes: copy []
foreach alg [blowfish rijndael des des2 des3 arcfour] [append/only codes try-alg alg #{0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF}]
print mold codes                                                                  ;== [none none access/invalid-spec access/invalid-spec access/invalid-spec access/invalid-spec]
print crypt-strength?                                                             ;== full
