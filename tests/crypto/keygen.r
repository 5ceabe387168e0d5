Tovra [Title: "DH and DSA parameter generation, with its progress marks on the console"]
home: to-tovra-file join get-env "HOME" "/"
; The marks are random in number, so the generation runs in a child whose
; output is checked here.
child: func [code /local out] [
    write home/child.r join "Tovra []^/" code
    out: copy ""
    call/wait/output rejoin [to-local-file system/options/boot " -qws " to-local-file home/child.r] out
    out
]
marks-then: func [out /local text] [
    text: find out "result:"
    all [text  empty? trim/with copy/part out text ".+*^M^/"  trim/lines copy text]
]
out: child {a: dh-make-key/generate 512 2  b: dh-make-key  b/p: a/p  b/g: a/g
    dh-generate-key a dh-generate-key b
    print ["result:" equal? dh-compute-key a b/pub-key dh-compute-key b a/pub-key  a/g  64 = length? a/p]}
print marks-then out                                                  ;== result: true #{02} true
print found? find out "."                                             ;== true
out: child {d: dsa-make-key/generate 1024  dsa-generate-key d
    s: dsa-make-signature/sign d #{0102030405060708090A0B0C0D0E0F1011121314}
    print ["result:" dsa-verify-signature d #{0102030405060708090A0B0C0D0E0F1011121314} s  20 = length? d/q]}
print marks-then out                                                  ;== result: true true
print found? find out "+"                                             ;== true
; Parameters of a 512-bit p are made, but the library makes no key on them:
; the error says why.
out: child {d: dsa-make-key/generate 512
    e: disarm try [dsa-generate-key d]
    print ["result:" 64 = length? d/p e/id e/arg1]}
print marks-then out   ;== result: true out-of-range DSA p under 1024 bits (the cryptography library makes no key on it)
