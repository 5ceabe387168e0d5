Tovra [Title: "RSA, DSA and DH keys interoperating with the openssl command, both ways"]
home: to-tovra-file join get-env "HOME" "/"
; Runs a shell command in the test's home directory; answers its output.
sh: func [cmd /local out] [
    out: copy ""
    call/wait/shell/output rejoin ["cd " to-local-file home " && (" cmd ") 2>/dev/null"] out
    out
]
; The INTEGERs of a DER file, in order, as binaries; /bits takes those
; inside the BIT STRING (a public key).
ints: func [file /bits /local text out off] [
    text: sh rejoin ["openssl asn1parse -inform DER -in " file]
    if bits [
        off: sh rejoin ["openssl asn1parse -inform DER -in " file " | awk '/BIT STRING/ {print $1+0}'"]
        text: sh rejoin ["openssl asn1parse -inform DER -in " file " -strparse " trim off]
    ]
    out: copy []
    foreach line parse/all text "^/" [
        if find line "INTEGER" [append out debase/base trim last parse/all line ":" 16]
    ]
    out
]
; A DER file from an asn1parse generator configuration.
der: func [file conf] [
    write home/gen.cnf conf
    sh rejoin ["openssl asn1parse -genconf gen.cnf -out " file]
]
first-line: func [s] [copy/part s any [find s newline tail s]]
hexint: func [b] [either integer? b [join "0x" to-hex b] [join "0x" enbase/base b 16]]
msg: #{54686520717569636B2062726F776E20666F78}

; ---- RSA ---------------------------------------------------------------------------
sh "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa.pem && openssl rsa -in rsa.pem -traditional -outform DER -out rsa.der"
k: rsa-make-key
set [v n e d p q dmp1 dmq1 iqmp] ints "rsa.der"
k/n: n k/e: e k/d: d k/p: p k/q: q k/dmp1: dmp1 k/dmq1: dmq1 k/iqmp: iqmp
; Tovra encrypts, openssl decrypts; and back.
write/binary home/c.bin rsa-encrypt k msg
print equal? msg to-binary sh "openssl pkeyutl -decrypt -inkey rsa.pem -in c.bin"         ;== true
write/binary home/m.bin msg
sh "openssl pkeyutl -encrypt -inkey rsa.pem -in m.bin -out c2.bin"
print equal? msg rsa-encrypt/decrypt/private k read/binary home/c2.bin                     ;== true
; Tovra signs (private-key encryption), openssl recovers; and back.
write/binary home/s.bin rsa-encrypt/private k msg
print equal? msg to-binary sh "openssl pkeyutl -verifyrecover -inkey rsa.pem -in s.bin"   ;== true
sh "openssl pkeyutl -sign -inkey rsa.pem -in m.bin -out s2.bin"
print equal? msg rsa-encrypt/decrypt k read/binary home/s2.bin                             ;== true
; OAEP both ways.
write/binary home/c.bin rsa-encrypt/padding k msg 'oaep
print equal? msg to-binary sh "openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:oaep -inkey rsa.pem -in c.bin"  ;== true
sh "openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:oaep -inkey rsa.pem -in m.bin -out c2.bin"
print equal? msg rsa-encrypt/decrypt/private/padding k read/binary home/c2.bin 'oaep      ;== true
; A key Tovra made is one openssl accepts and uses.
t: rsa-make-key
rsa-generate-key t 1024 65537
der "t.der" rejoin [
    "asn1=SEQUENCE:k^/[k]^/v=INTEGER:0^/n=INTEGER:" hexint t/n "^/e=INTEGER:" hexint t/e
    "^/d=INTEGER:" hexint t/d "^/p=INTEGER:" hexint t/p "^/q=INTEGER:" hexint t/q
    "^/a=INTEGER:" hexint t/dmp1 "^/b=INTEGER:" hexint t/dmq1 "^/c=INTEGER:" hexint t/iqmp "^/"]
print first-line sh "openssl rsa -inform DER -in t.der -check -noout"                           ;== RSA key ok
write/binary home/c.bin rsa-encrypt t msg
print equal? msg to-binary sh "openssl pkeyutl -decrypt -keyform DER -inkey t.der -in c.bin"  ;== true

; ---- DSA ---------------------------------------------------------------------------
sh "openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -pkeyopt dsa_paramgen_q_bits:160 -out dsap.pem && openssl genpkey -paramfile dsap.pem -out dsa.pem && openssl dsa -in dsa.pem -outform DER -out dsa.der"
k: dsa-make-key
set [v p q g pub priv] ints "dsa.der"
k/p: p k/q: q k/g: g k/pub-key: pub k/priv-key: priv
digest: checksum/method msg 'sha1
write/binary home/dg.bin digest
sig-der: func [s] [der "sig.der" rejoin ["asn1=SEQUENCE:s^/[s]^/r=INTEGER:" hexint s/r "^/s=INTEGER:" hexint s/s "^/"]]
; Tovra signs, openssl verifies.
sig-der dsa-make-signature/sign k digest
print first-line sh "openssl pkeyutl -verify -inkey dsa.pem -in dg.bin -sigfile sig.der"         ;== Signature Verified Successfully
; openssl signs, Tovra verifies; other data does not verify.
sh "openssl pkeyutl -sign -inkey dsa.pem -in dg.bin -out sig2.der"
s: dsa-make-signature
set [r ss] ints "sig2.der"
s/r: r s/s: ss
print dsa-verify-signature k digest s                                                       ;== true
print dsa-verify-signature k checksum/method #{00} 'sha1 s                                 ;== false
; Script-supplied kinv and r are ignored: two signatures differ, both verify.
k/kinv: #{01} k/r: #{02}
s1: dsa-make-signature/sign k digest
k/kinv: #{01} k/r: #{02}
s2: dsa-make-signature/sign k digest
print [equal? s1/r s2/r  dsa-verify-signature k digest s1  dsa-verify-signature k digest s2  k/kinv]  ;== false true true none
; A key pair Tovra generates on openssl's parameters verifies in openssl.
t: dsa-make-key t/p: p t/q: q t/g: g
dsa-generate-key t
der "t.der" rejoin ["asn1=SEQUENCE:k^/[k]^/v=INTEGER:0^/p=INTEGER:" hexint t/p "^/q=INTEGER:" hexint t/q
    "^/g=INTEGER:" hexint t/g "^/y=INTEGER:" hexint t/pub-key "^/x=INTEGER:" hexint t/priv-key "^/"]
sig-der dsa-make-signature/sign t digest
print first-line sh "openssl pkeyutl -verify -keyform DER -inkey t.der -in dg.bin -sigfile sig.der"  ;== Signature Verified Successfully

; ---- DH ----------------------------------------------------------------------------
sh "openssl genpkey -genparam -algorithm DH -pkeyopt dh_paramgen_prime_len:512 -out dhp.pem && openssl genpkey -paramfile dhp.pem -out dh.pem && openssl pkey -in dh.pem -pubout -outform DER -out dhpub.der"
set [p g] ints "dhpub.der"
set [their-pub] ints/bits "dhpub.der"
k: dh-make-key k/p: p k/g: g
dh-generate-key k
der "mine.der" rejoin ["asn1=SEQUENCE:spki^/[spki]^/alg=SEQUENCE:alg^/key=BITWRAP,INTEGER:" hexint k/pub-key
    "^/[alg]^/oid=OID:dhKeyAgreement^/params=SEQUENCE:params^/[params]^/p=INTEGER:" hexint k/p "^/g=INTEGER:" hexint k/g "^/"]
sh "openssl pkeyutl -derive -inkey dh.pem -peerform DER -peerkey mine.der -out secret.bin"
theirs: read/binary home/secret.bin
while [all [not empty? theirs zero? first theirs]] [remove theirs]
ours: dh-compute-key k their-pub
print [64 >= length? ours equal? ours theirs]                                              ;== true true
