Tovra [Title: "https against nginx with a test CA; redirects that step down to http"]
if not exists? %/usr/sbin/nginx [quit/return 77]
home: to-tovra-file join get-env "HOME" "/"
sh: func [cmd] [call/wait/shell rejoin ["cd " to-local-file home " && (" cmd ") >/dev/null 2>&1"]]

write home/certs.sh {
key() { openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout $1.key -subj "$2" "${@:3}"; }
key ca "/CN=Test CA" -x509 -days 2 -out ca.pem
key good /CN=localhost -out good.csr
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > good.ext
openssl x509 -req -in good.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 -extfile good.ext -out good.pem
mkdir www; printf 'hello over tls' > www/hello.txt
chmod 755 . www; chmod 644 www/hello.txt
}
sh "bash certs.sh"
set-env "SSL_CERT_FILE" to-local-file home/ca.pem
do join system/script/path %data/nginx.r
set [tls plain] start-nginx home 120 ["@TLS@" "@PLAIN@"] [] {
  default_type text/plain;
  server {
    listen 127.0.0.1:@TLS@ ssl;
    ssl_certificate @D@/good.pem; ssl_certificate_key @D@/good.key;
    root @D@/www;
    location = /auth { return 200 "$http_authorization"; }
    location = /down { return 302 http://127.0.0.1:@PLAIN@/auth; }
    location = /down-same { return 302 http://localhost:@PLAIN@/auth; }
    location = /up { return 302 https://localhost:@TLS@/hello.txt; }
  }
  server {
    listen 127.0.0.1:@PLAIN@;
    location = /auth { return 200 "plain:$http_authorization"; }
    location = /to-tls { return 301 https://localhost:@TLS@/auth; }
  }
}

base: rejoin [https://localhost: tls]
print read join base "/hello.txt"                               ;== hello over tls
print read rejoin [https://tovra:secret@localhost: tls "/auth"]  ;== Basic dG92cmE6c2VjcmV0
; By address: the certificate carries it too.
print read rejoin [https://127.0.0.1: tls "/hello.txt"]          ;== hello over tls

; https to http: refused, unless the request asks for it; even then the
; credentials stay behind, on another port of the same host too.
print found? find err-of [read join base "/down"] "refused"     ;== true
print read/custom join base "/down" [allow-downgrade]           ;== plain:
print read/custom rejoin [https://tovra:secret@localhost: tls "/down-same"] [allow-downgrade]  ;== plain:
; http to https is followed.
print read rejoin [http://127.0.0.1: plain "/to-tls"]           ;== 
print read join base "/up"                                      ;== hello over tls

; Through a proxy that takes whole requests, https goes through a CONNECT
; tunnel; the certificate is still checked against the target host.
sh rejoin ["/usr/bin/python3 " to-local-file join system/script/path %proxy_peer.py
    " proxy.port proxy.log </dev/null & echo $! > proxy.pid"]
loop 400 [if exists? home/proxy.port [break] wait 0.05]
px: system/schemes/https/proxy
px/host: "127.0.0.1" px/port-id: to-integer fourth parse read home/proxy.port none px/type: 'generic
print read join base "/hello.txt"                               ;== hello over tls
print replace first parse/all read home/proxy.log "^/" form tls "?"  ;== http CONNECT localhost:? auth=none
; The auth-requiring proxy refuses a tunnel without credentials.
px/port-id: to-integer fifth parse read home/proxy.port none
px/user: "pu" px/pass: "bad"
print found? find err-of [read join base "/hello.txt"] "Proxy authentication denied"  ;== true
px/pass: "pp"
print read join base "/hello.txt"                               ;== hello over tls
px/host: px/port-id: px/type: px/user: px/pass: none
sh "kill $(cat proxy.pid)"

sh "kill $(cat nginx.pid)"
