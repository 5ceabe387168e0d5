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
; Keys on parameters under 1024 bits, which the library's own key-pair call
; refuses, still sign and verify; a wrong digest does not verify.
out: child {r: copy []  foreach n [512 768] [d: dsa-make-key/generate n  dsa-generate-key d
    s: dsa-make-signature/sign d #{0102030405060708090A0B0C0D0E0F1011121314}
    repend r [n  8 * length? d/p  (length? d/priv-key) <= length? d/q
        dsa-verify-signature d #{0102030405060708090A0B0C0D0E0F1011121314} s
        dsa-verify-signature d #{0102030405060708090A0B0C0D0E0F1011121315} s]]
    print ["result:" r]}
print marks-then out   ;== result: 512 512 true true false 768 768 true true false
; Parameters no key can be made on are refused.
out: child {d: dsa-make-key  d/p: #{17} d/g: 2
    foreach q [1 #{00}] [d/q: q  e: disarm try [dsa-generate-key d]  prin ["result:" e/id ""]]}
print marks-then out   ;== result: out-of-range result: out-of-range
