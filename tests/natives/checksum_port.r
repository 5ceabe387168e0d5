Tovra [Title: "The checksum port"]

; The port's digest over chunked writes equals the native's one-shot.
mib: head insert/dup copy "" "0123456789abcdef" 65536
digest-in-chunks: func [data size spec /local p d] [
    p: open spec
    while [not tail? data] [
        insert p copy/part data size
        data: skip data size
    ]
    update p
    d: copy p
    close p
    d
]
foreach [method size] [sha1 1 sha1 1000 md5 4099 md4 65536 sha1 2000000] [
    d: digest-in-chunks (either size = 1 [copy/part mib 3000] [mib]) size
        compose [scheme: 'checksum algorithm: (to-lit-word method)]
    print equal? d checksum/method (either size = 1 [copy/part mib 3000] [mib]) method
]
;== true
;== true
;== true
;== true
;== true
p: open [scheme: 'checksum]
print mold copy p                       ;== none
update p
print length? copy p                    ;== 20
print mold copy p                       ;== none
close p
e: disarm try [open [scheme: 'checksum algorithm: 'sha256]]
print error-name e                      ;== access/invalid-spec
