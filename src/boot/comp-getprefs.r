Tovra [
    Title: "Network Auto-Configure"
    Name: getprefs
    Version: 1.10.0
    Date: 13-Dec-2026
]

; On Linux the user's network settings are in the environment, where the
; desktop, curl and wget keep them: the proxy in ALL_PROXY, HTTP_PROXY or
; HTTPS_PROXY (upper or lower case), the hosts to reach directly in
; NO_PROXY, the user's address in EMAIL.  There is no registry of mail
; clients to read, so the mail servers stay unknown.  The browser is
; already the one $BROWSER names (browse looks there itself).  Only
; definitions run here, so loading cannot fail.

netscan: make object! [
    env: func [names [block!] /local v] [
        foreach n names [
            if all [v: get-env n not empty? v: trim copy v] [return v]
        ]
        none
    ]
    ; A proxy setting: an optional scheme ("socks5://", "http://"), an
    ; optional user and password, the host and an optional port.  Answers
    ; type, host, port, user and password, or none when it does not parse.
    split-proxy: func [text [string!] /local type rest at user pass host port digits] [
        digits: charset "0123456789"
        type: 'generic
        if at: find text "://" [
            type: select [
                "socks5" socks5 "socks5h" socks5 "socks4" socks4 "socks4a" socks4
                "socks" socks "http" generic
            ] lowercase copy/part text at
            ; An https:// proxy wants TLS to the proxy itself, which the
            ; schemes do not speak: such a setting is not taken.
            if none? type [return none]
            text: skip at 3
        ]
        rest: copy/part text any [find text "/" tail text]
        user: pass: none
        if at: find/last rest "@" [
            user: copy/part rest at
            rest: copy next at
            if at: find user ":" [pass: dehex copy next at user: copy/part user at]
            user: dehex user
        ]
        port: none
        if all [at: find/last rest ":" not find at "]"] [
            if not parse/all next at [some digits] [return none]
            port: to-integer next at
            rest: copy/part rest at
        ]
        if empty? rest [return none]
        if none? port [port: either find [socks socks4 socks5] type [1080] [80]]
        reduce [type rest port user pass]
    ]
    ; NO_PROXY entries as bypass patterns: "example.org" and ".example.org"
    ; both cover the domain's hosts.
    bypass-list: func [text /local out] [
        out: copy []
        if none? text [return out]
        foreach item parse/all text ", " [
            if not empty? item [
                either #"." = first item [append out join "*" item] [
                    append out item
                    if not find item "*" [append out join "*." item]
                ]
            ]
        ]
        out
    ]
]

get-net-info: func [
    "Finds the user's e-mail address and proxy and hands them to set-net."
    /local email p px
] [
    ; set-net comes with the protocols; without them there is nothing to set.
    if not component? 'protocols [return false]
    email: all [email: netscan/env ["EMAIL"] attempt [to-email email]]
    p: all [
        px: netscan/env ["ALL_PROXY" "all_proxy" "HTTP_PROXY" "http_proxy" "HTTPS_PROXY" "https_proxy"]
        netscan/split-proxy px
    ]
    ; Credentials of an earlier proxy do not carry over to this one.
    system/schemes/default/proxy/user: system/schemes/default/proxy/pass: none
    set-net reduce [email none none all [p p/2] all [p p/3] all [p p/1]]
    if p [
        px: system/schemes/default/proxy
        if p/4 [px/user: p/4]
        if p/5 [px/pass: p/5]
        px/bypass: netscan/bypass-list netscan/env ["NO_PROXY" "no_proxy"]
    ]
    true
]
