Tovra [Title: "crypt port in an edition with blowfish and rijndael only"]
;; edition: tovra-pro
code-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e e/code] ['ok]]
try-alg: func [alg key] [code-of [close open make port! compose [scheme: 'crypt direction: 'encrypt algorithm: (to-lit-word alg) key: (key)]]]
codes: copy []
foreach alg [blowfish rijndael des des2 des3 arcfour] [append codes try-alg alg #{0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF}]
print mold codes                                                                  ;== [ok ok 505 505 505 505]
print crypt-strength?                                                             ;== full
