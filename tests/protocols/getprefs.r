Tovra [Title: "Network auto-configuration from the environment"]
;; edition: tovra-view-full
d: system/schemes/default/proxy
show: does [
    print mold reduce [system/user/email d/host d/port-id d/type
        either any-function? get in d 'user ['ask] [d/user]
        either any-function? get in d 'pass ['ask] [d/pass] d/bypass]
]
clear-env: does [
    foreach n ["EMAIL" "ALL_PROXY" "all_proxy" "HTTP_PROXY" "http_proxy" "HTTPS_PROXY" "https_proxy"
        "NO_PROXY" "no_proxy"] [set-env n ""]
]

; Nothing set: set-net gets six none values.
clear-env
print get-net-info                                              ;== true
show                                                            ;== [none none none none none none []]

; The proxy settings in the forms they come in.
foreach [var value] [
    "http_proxy" "http://proxy.test.example:3128/"
    "HTTP_PROXY" "proxy.test.example:8080"
    "ALL_PROXY" "socks5h://u%40x:p%3Aw@socks.test.example"
    "all_proxy" "socks4://10.0.0.1:1081"
    "https_proxy" "http://secure.test.example"
] [
    clear-env
    set-env "EMAIL" "me@test.example"
    set-env var value
    get-net-info
    show
]
;== [me@test.example "proxy.test.example" 3128 generic ask ask []]
;== [me@test.example "proxy.test.example" 8080 generic ask ask []]
;== [me@test.example "socks.test.example" 1080 socks5 "u@x" "p:w" []]
;== [me@test.example "10.0.0.1" 1081 socks4 ask ask []]
;== [me@test.example "secure.test.example" 80 generic ask ask []]

; NO_PROXY names hosts and domains reached directly.
clear-env
set-env "http_proxy" "http://proxy.test.example:3128"
set-env "no_proxy" "localhost, .internal.example,127.0.0.1"
get-net-info
print mold d/bypass                                             ;== ["localhost" "*.localhost" "*.internal.example" "127.0.0.1" "*.127.0.0.1"]

; A setting that does not parse is left alone.
foreach value ["ftp://x.example" "host:port" "http://:80" "https://tls.example:3128"] [
    clear-env
    set-env "http_proxy" value
    get-net-info
    prin [d/host ""]
]
print ""                                                        ;== none none none none 
