Tovra [Title: "Checksum edge cases"]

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
