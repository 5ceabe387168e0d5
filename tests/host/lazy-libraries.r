Tovra [Title: "Libraries the command edition maps"]
; The console editions link no display library, and load libcrypto only at
; the first digest: a start maps none of them.
mapped?: func [name] [found? find read %/proc/self/maps name]
print mapped? "libX11"     ;== false
print mapped? "libXft"     ;== false
print mapped? "libasound"  ;== false
print mapped? "libcrypto"  ;== false

; Every user of libcrypto gets it loaded on demand.
print checksum/method "abc" 'md5  ;== #{900150983CD24FB0D6963F7D28E17F72}
print mapped? "libcrypto"  ;== true
print checksum/secure "abc"       ;== #{A9993E364706816ABA3E25717850C26C9CD0D89D}
print checksum/method "abc" 'md4  ;== #{A448017AAF21D8525FC10AE87AA6729D}
p: open [scheme: 'checksum algorithm: 'md5]
insert p "abc"
update p
print copy p                      ;== #{900150983CD24FB0D6963F7D28E17F72}
close p
print decloak encloak "secret" "key" "key"  ;== secret
print integer? random/secure 10   ;== true
