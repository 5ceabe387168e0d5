Tovra [Title: "Checksums, digests and HMAC"]

; Expected values are stored vectors.  Their sources: CRC-24 and the
; Internet checksum from independent Python 3 implementations (the CRC-24
; table built from the polynomial 0x864CFB, RFC 1071 folding); SHA-1 and MD5
; from Python 3 hashlib, MD4 from `openssl dgst -md4 -provider legacy`, HMAC
; from Python 3 hmac (MD4: `openssl dgst -md4 -hmac`).  The MiB input is
; "0123456789abcdef" repeated 65536 times (1,048,576 bytes).


fox: "The quick brown fox jumps over the lazy dog"
mib: head insert/dup copy "" "0123456789abcdef" 65536
k64: head insert/dup copy "" "k" 64
k65: head insert/dup copy "" "k" 65
print length? mib                  ;== 1048576

run-table "crc-24" [
    [checksum ""] 0
    [checksum "a"] 9657536
    [checksum "abc"] 1664899
    [checksum fox] 12533314
    [checksum mib] 4538909
    [checksum next "xabc"] 1664899
    [checksum #{616263}] 1664899
    [checksum tail "abc"] 0
]
;== crc-24 8 cases

run-table "tcp" [
    [checksum/tcp ""] 65535
    [checksum/tcp #{010203}] 64509
    [checksum/tcp "abc"] 15261
    [checksum/tcp fox] 29348
    [checksum/tcp mib] 53448
]
;== tcp 5 cases

run-table "digests" [
    [checksum/secure ""] #{DA39A3EE5E6B4B0D3255BFEF95601890AFD80709}
    [checksum/secure "abc"] #{A9993E364706816ABA3E25717850C26C9CD0D89D}
    [checksum/secure fox] #{2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12}
    [checksum/secure mib] #{7B961AC18D33B99122ED5D88D1CE62DD19FC8C69}
    [checksum/method "" 'sha1] #{DA39A3EE5E6B4B0D3255BFEF95601890AFD80709}
    [checksum/method "" 'md5] #{D41D8CD98F00B204E9800998ECF8427E}
    [checksum/method "abc" 'md5] #{900150983CD24FB0D6963F7D28E17F72}
    [checksum/method fox 'MD5] #{9E107D9D372BB6826BD81D3542A419D6}
    [checksum/method mib 'md5] #{14D785DAAB3823736C981CA82A750C98}
    [checksum/method "" 'md4] #{31D6CFE0D16AE931B73C59D7E0C089C0}
    [checksum/method "abc" 'md4] #{A448017AAF21D8525FC10AE87AA6729D}
    [checksum/method fox 'Md4] #{1BEE69A46BA811185C194762ABAEAE90}
    [checksum/method mib 'md4] #{C70C2CAB89F201122E75DE590F32EDD5}
    [checksum/tcp/secure "abc"] #{A9993E364706816ABA3E25717850C26C9CD0D89D}
    [checksum/secure/method "abc" 'md5] #{900150983CD24FB0D6963F7D28E17F72}
    [checksum/secure next "xabc"] #{A9993E364706816ABA3E25717850C26C9CD0D89D}
    [checksum/method "abc" 'sha256] [error script/invalid-arg]
    [length? checksum/method "abc" 'md4] 16
]
;== digests 18 cases

run-table "hmac" [
    [checksum/key "data" "key"] #{104152C5BFDCA07BC633EEBD46199F0255C9F49D}
    [checksum/key fox "key"] #{DE7C9B85B8B78AA6BC8A7A36F70A90701C9DB4D9}
    [checksum/key/method fox "key" 'md5] #{80070713463E7749B90C2DC24911E275}
    [checksum/key/method fox "key" 'md4] #{8D3366C440A9C65124AB0B5F4CA27338}
    [checksum/key mib "key"] #{46D744359782C69AEA58EC0814A561D4A616F56B}
    [checksum/key/method mib "key" 'md5] #{CCB4DB57AFA3BDC153EE6F2ACBD6D2CD}
    [checksum/key/method mib "key" 'md4] #{3D979BF9468F59AAE587FADF52DE61E1}
    [checksum/key fox k64] #{E18E57F7347EBF73FAE7F230C1F08F2700C9CEA6}
    [checksum/key/method fox k64 'md5] #{0982A8D9E739753398BFEF0A5D090CE7}
    [checksum/key/method fox k64 'md4] #{F89CB288FAF355D9D6CC9498ACC3E8BA}
    [checksum/key fox k65] #{B4C7819E92695AEBA571B9CF8C4D4CABBE292091}
    [checksum/key/method fox k65 'md5] #{41F33C98FADA410AEF73605F26D22DC9}
    [checksum/key/method mib k65 'md4] #{383FD16D67C6708FA7258D2A2D31E48E}
    [checksum/key fox ""] #{2BA7F707AD5F187C412DE3106583C3111D668DE8}
    [checksum/key/method mib "" 'md5] #{9693E26E02C1185DC4F0C42BB2F44DEB}
    [checksum/key fox next "xkey"] #{DE7C9B85B8B78AA6BC8A7A36F70A90701C9DB4D9}
    [equal? checksum/key fox k65 checksum/key fox checksum/secure k65] true
    [checksum/key/method fox "key" 'crc] [error script/invalid-arg]
]
;== hmac 18 cases

run-table "hash" [
    [checksum/hash "abc" 0] 0
    [checksum/hash "abc" -5] 0
    [checksum/hash "abc" 1] 0
    [equal? checksum/hash "abc" 1000 checksum/hash "ABC" 1000] true
    [n: checksum/hash fox 7  all [n >= 0 n < 7]] true
]
;== hash 5 cases


; ---- checksum edge cases ---------------------------------------------------------

probe checksum "abc"                    ;== 1664899
probe checksum/method "abc" 'md4        ;== #{A448017AAF21D8525FC10AE87AA6729D}
probe checksum/secure "abc"             ;== #{A9993E364706816ABA3E25717850C26C9CD0D89D}
probe checksum/key "data" "key"         ;== #{104152C5BFDCA07BC633EEBD46199F0255C9F49D}

; a key longer than 64 bytes is replaced by its SHA-1 digest
k: head insert/dup copy "" "k" 65
probe (checksum/key "data" k) = checksum/key "data" to string! checksum/secure k ;== true
probe checksum/key "data" k             ;== #{CE69E0604A581A20B9758FAFEA17888F2FBF15EC}

probe checksum/hash "abc" 0             ;== 0
probe checksum/hash "abc" 1             ;== 0
probe checksum/tcp/secure "abc"         ;== #{A9993E364706816ABA3E25717850C26C9CD0D89D}

; checksum port: nothing before update, the digest after
p: open [scheme: 'checksum algorithm: 'sha1]
probe copy p                            ;== none
insert p "abc" update p
x: copy p
probe length? x                         ;== 20
probe x                                 ;== #{A9993E364706816ABA3E25717850C26C9CD0D89D}
close p
