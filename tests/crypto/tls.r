Tovra [Title: "ssl and tls ports against openssl s_server with a test CA"]
text-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e e/arg1] ['ok]]
home: to-tovra-file join get-env "HOME" "/"
sh: func [cmd] [call/wait/shell rejoin ["cd " to-local-file home " && (" cmd ") >/dev/null 2>&1"]]

; A CA of our own, a second one nobody trusts, and server certificates.
write home/certs.sh {
key() { openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout $1.key -subj "$2" "${@:3}"; }
sign() { key $1 "$2" -out $1.csr
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" > $1.ext
  openssl x509 -req -in $1.csr -CA $4.pem -CAkey $4.key -CAcreateserial -days 1 -extfile $1.ext -out $1.pem; }
key ca "/CN=Test CA" -x509 -days 2 -out ca.pem
key rogue "/CN=Rogue CA" -x509 -days 2 -out rogue.pem
sign good /CN=localhost DNS:localhost,IP:127.0.0.1 ca
sign wrong /CN=other.example DNS:other.example ca
sign untrusted /CN=localhost DNS:localhost,IP:127.0.0.1 rogue
key expired /CN=localhost -out expired.csr; mkdir db; : > db/index.txt
printf '%s\n' '[ca]' default_ca=c '[c]' database=db/index.txt new_certs_dir=db serial=db/serial \
  certificate=ca.pem private_key=ca.key default_md=sha256 policy=p '[p]' commonName=supplied \
  '[leaf]' subjectAltName=DNS:localhost,IP:127.0.0.1 > ca.cnf
openssl ca -batch -config ca.cnf -extensions leaf -create_serial -notext \
  -startdate 20200101000000Z -enddate 20200102000000Z -in expired.csr -out expired.pem
head -c 3000000 /dev/urandom > big.bin
}
sh "bash certs.sh"
; Only our CA is trusted (instead of the system store).
set-env "SSL_CERT_FILE" to-local-file home/ca.pem
ports: copy []
; Each s_server serves one connection at a time: two hold the good certificate.
; Each listens on a port of its own choosing and logs it.
foreach [name cert] [good good good2 good wrong wrong untrusted untrusted expired expired] [
    sh rejoin ["timeout 120 openssl s_server -accept 127.0.0.1:0 -cert " cert ".pem -key " cert ".key -WWW > " name ".log 2>&1 & echo $! > " name ".pid"]
    append ports port-after rejoin [home name ".log"] "ACCEPT 127.0.0.1:"
]
set [good good2 wrong untrusted expired] ports
url: func [host n] [to-url rejoin ["ssl://" host ":" n]]
fetch: func [p path] [insert p rejoin ["GET /" path " HTTP/1.0^M^J^M^J"] copy p]
body-of: func [r] [skip find r #{0D0A0D0A} 4]
write/binary home/page.txt "hello over tls"

; A plain connection first, then secure on the open port; verified by name.
p: open/binary url "localhost" good
print get-modes p 'secure                                               ;== false
print get-modes p 'ciphers                                              ;== ALL:!ADH:RC4+RSA:+SSLv2:@STRENGTH
set-modes p [secure: true]
print [get-modes p 'secure query p]                                     ;== true true
print to-string body-of fetch p "page.txt"                              ;== hello over tls
close p
; By address, the certificate's IP entry; secure set before open.
p: make port! url "127.0.0.1" good
set-modes p [secure: true]
open/binary p
print to-string body-of fetch p "page.txt"                              ;== hello over tls
close p

; Refused: wrong host name, a CA we do not trust, an expired certificate.
check: func [n /local p r] [
    p: open/binary url "localhost" n
    r: text-of [set-modes p [secure: true]]
    close p
    r
]
print find/any check wrong "*hostname mismatch*"                    ;== certificate verify failed (hostname mismatch)
print find check untrusted "certificate verify failed"               ;== certificate verify failed (unable to get local issuer certificate)
print check expired                                                  ;== certificate verify failed (certificate has expired)
p: open/binary url "localhost" expired
print error-of [set-modes p [secure: true]]                            ;== command/ssl-error
print get-modes p 'secure                                              ;== false
close p
; Explicitly unverified, the same servers are reached.
out: copy []
foreach n reduce [wrong untrusted expired] [
    p: open/binary url "localhost" n
    set-modes p [verify: false]
    append out get-modes p 'verify
    set-modes p [secure: true]
    append out length? body-of fetch p "page.txt"
    close p
]
print out                                                              ;== false 14 false 14 false 14

; A large transfer, checked byte for byte.
p: open/binary url "localhost" good
set-modes p [secure: true]
r: body-of fetch p "big.bin"
print [length? r equal? checksum/method r 'sha1 checksum/method read/binary home/big.bin 'sha1]  ;== 3000000 true
close p

; Closed ports give back their slots; many connections one after another.
loop 5 [p: open/binary url "localhost" good set-modes p [secure: true] close p]
p: open/binary url "localhost" good
set-modes p [secure: true]
q: open/binary url "127.0.0.1" good2
set-modes q [secure: true]
print [to-string body-of fetch q "page.txt" to-string body-of fetch p "page.txt"]  ;== hello over tls hello over tls
close p close q
; wait wakes for decoded bytes, whether still in the socket or already
; inside the library.
p: open/binary url "localhost" good
set-modes p [secure: true]
insert p "GET /page.txt HTTP/1.0^M^J^M^J"
print same? p wait [p 10]                                              ;== true
r: #{}
while [0 < read-io p r 20] []
print to-string body-of r                                              ;== hello over tls
close p
; Turning secure off sends the close notification and leaves plain TCP.
p: open/binary url "localhost" good
set-modes p [secure: true]
set-modes p [secure: false]
print get-modes p 'secure                                              ;== false
close p

; Wrong mode values, the tls scheme, a port without a host.
p: open/binary url "localhost" good
print error-of [set-modes p [secure: 1]]                               ;== script/invalid-arg
print error-of [set-modes p [ciphers: 'x]]                             ;== script/invalid-arg
print error-of [set-modes p [ciphers: "NOTHING-AT-ALL"] set-modes p [secure: true]] ;== script/invalid-arg
close p
t: open to-url rejoin ["tls://localhost:" good]
print error-of [set-modes t [secure: true]]                            ;== script/feature-na
close t
print error-of [open ssl://]                                           ;== script/feature-na

foreach name [good good2 wrong untrusted expired] [sh rejoin ["kill $(cat " name ".pid)"]]
