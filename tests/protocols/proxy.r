Tovra [Title: "SOCKS 4 and 5, generic http proxies, bypass lists, against small python3 proxies"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
start: func [script args port-file] [
    call/wait/shell rejoin [python " " to-local-file join system/script/path script " "
        home "/" port-file " " args " >/dev/null 2>&1 </dev/null & echo $! >> " home "/pids"]
    loop 400 [if exists? to-tovra-file rejoin [home "/" port-file] [break] wait 0.05]
    parse read to-tovra-file rejoin [home "/" port-file] none
]
log-file: to-tovra-file join home "/proxy.log"
; The proxy log lines written since the last look.
seen: 0
news: func [/local lines out] [
    lines: either exists? log-file [parse/all read log-file "^/"] [copy []]
    out: copy skip lines seen
    seen: length? lines
    if all [not empty? out empty? last out] [remove back tail out]
    out
]

web: first start %http_peer.py "" "http.port"
lines: start %line_peer.py "" "lines.port"
bad: start %bad_peer.py "" "bad.port"
set [s5 s5a s4 gen gena lying] start %proxy_peer.py rejoin [home "/proxy.log " web] "proxy.port"
base: join http://127.0.0.1: web
px: system/schemes/http/proxy
use-proxy: func [p host port type user pass] [
    p/host: host p/port-id: port p/type: type p/user: user p/pass: pass
]

; SOCKS 5, without and with user authentication.
use-proxy px "127.0.0.1" to-integer s5 'socks5 none none
print read join base "/hello"                                   ;== hello world
print mold map-each l news [replace l web "?"]                  ;== ["socks5 connect 127.0.0.1:?"]
use-proxy px "127.0.0.1" to-integer s5a 'socks5 "pu" "pp"
print read join base "/hello"                                   ;== hello world
use-proxy px "127.0.0.1" to-integer s5a 'socks5 "pu" "wrong"
print err-of [read join base "/hello"]                          ;== Failed proxy user authentication
; A proxy that answers garbage; a target the proxy cannot reach.
use-proxy px "127.0.0.1" to-integer bad/1 'socks5 none none
print err-of [read join base "/hello"]                          ;== Failed proxy handshake
use-proxy px "127.0.0.1" to-integer s5 'socks none none
print err-of [read http://127.0.0.1:1/x]                        ;== Connection to 127.0.0.1 failed
; Refused credentials and a garbage answer end before any request.
print length? news                                              ;== 2

; SOCKS 4 for a line protocol (finger); the address goes to the proxy.
fp: system/schemes/finger/proxy
use-proxy fp "127.0.0.1" to-integer s4 'socks4 none none
print mold read rejoin [finger://tovra@127.0.0.1: lines/1]      ;== "finger for [tovra]^/second line^/"
print mold map-each l news [replace l lines/1 "?"]             ;== ["socks4 connect 127.0.0.1:? user="]
use-proxy fp none none none none none

; A generic proxy gets the whole URL, with Proxy-Authorization when a user
; is set; a refusal (407) of given credentials is final.
use-proxy px "127.0.0.1" to-integer gen 'generic none none
print read join base "/hello"                                   ;== hello world
print replace read join base "/host" web "?"                    ;== 127.0.0.1:?
use-proxy px "127.0.0.1" to-integer gena 'generic "pu" "pp"
print read join base "/hello"                                   ;== hello world
use-proxy px "127.0.0.1" to-integer gena 'generic "pu" "no"
print found? find err-of [read join base "/hello"] "Proxy authentication denied"  ;== true
foreach line news [print replace line web "?"]
;== http GET http://127.0.0.1:?/hello auth=none
;== http GET http://127.0.0.1:?/host auth=none
;== http-auth GET http://127.0.0.1:?/hello auth=Basic cHU6cHA=
;== http-auth GET http://127.0.0.1:?/hello auth=Basic cHU6bm8=

; Whatever a proxy answers to CONNECT other than 200 is the proxy's error,
; never the secure server's answer: a redirect is not followed, a body is
; not taken.  Without a terminal a 407 fails at once, asking nothing.
use-proxy px "127.0.0.1" to-integer lying 'generic none none
hs: system/schemes/https/proxy
use-proxy hs "127.0.0.1" to-integer lying 'generic none none
foreach code [302 201 204 301 500] [
    print err-of [read rejoin [https://bank.example: code "/"]]
]
;== Error.  Target url: https://bank.example:302/ could not be retrieved.  Proxy error: HTTP/1.1 302 Whatever
;== Error.  Target url: https://bank.example:201/ could not be retrieved.  Proxy error: HTTP/1.1 201 Whatever
;== Error.  Target url: https://bank.example:204/ could not be retrieved.  Proxy error: HTTP/1.1 204 Whatever
;== Error.  Target url: https://bank.example:301/ could not be retrieved.  Proxy error: HTTP/1.1 301 Whatever
;== Error.  Target url: https://bank.example:500/ could not be retrieved.  Proxy error: HTTP/1.1 500 Whatever
print err-of [read https://bank.example:407/]
;== Error. Target url: https://bank.example:407/ could not be retrieved: Proxy authentication denied
print [hs/user hs/pass]                                         ;== none none
foreach line news [print line]
;== lying CONNECT bank.example:302
;== lying CONNECT bank.example:201
;== lying CONNECT bank.example:204
;== lying CONNECT bank.example:301
;== lying CONNECT bank.example:500
;== lying CONNECT bank.example:407
use-proxy hs none none none none none
use-proxy px none none none none none

; Hosts on the bypass list are reached directly, by name or by address.
use-proxy px "127.0.0.1" to-integer s5 'socks5 none none
px/bypass: ["127.0.0.*"]
print read join base "/hello"                                   ;== hello world
px/bypass: ["localhost"]
print read rejoin [http://localhost: web "/hello"]              ;== hello world
print length? news                                              ;== 0
px/bypass: none

; set-net's proxy is the default for schemes without one of their own.
use-proxy px none none none none none
set-net reduce [none none none "127.0.0.1" s5 "socks5"]
print read join base "/hello"                                   ;== hello world
print length? news                                              ;== 1
print function? get in system/schemes/default/proxy 'user       ;== true
set-net [none none none none none none]

; A SOCKS 5 bind: the proxy's listening address, then the peer that came.
use-proxy px "127.0.0.1" to-integer s5 'socks5 none none
target: make object! [host: "127.0.0.1" port-id: 9 timeout: 5 proxy: px]
sub: net-utils/connect-proxy target 'bind
print [sub/local-ip sub/local-port > 0]                         ;== 127.0.0.1 true
c: open/binary/direct rejoin [tcp://127.0.0.1: sub/local-port]
net-utils/accept-proxy target sub
print [sub/remote-ip sub/remote-port = c/local-port]            ;== 127.0.0.1 true
insert c "through"
close c
print to-string copy sub                                        ;== through
close sub
use-proxy px none none none none none

call/wait/shell rejoin ["kill $(cat " home "/pids)"]
