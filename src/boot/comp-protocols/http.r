; http, and https, which is the same handler over an ssl sub-port.

http-protocol: make root-protocol [
    ; A redirect may go from https to http only when the request asked for
    ; it; credentials go only to the host and port they were given for.
    forward-check: func [from-scheme to-scheme allow [logic!] url] [
        if not find [http https] to-scheme [
            net-utils/net-error reform ["HTTP forwarding error: Scheme" to-scheme "for URL" url
                "not supported in this Tovra."]
        ]
        if not in system/schemes to-scheme [
            net-utils/net-error reform ["HTTP forwarding error: Scheme" to-scheme "for URL" url
                "not supported in this Tovra."]
        ]
        if all [from-scheme = 'https to-scheme = 'http not allow] [
            net-utils/net-error reform ["Error.  Target url:" url
                "could not be retrieved.  Redirect from https to http refused"]
        ]
        true
    ]

    target-of: func [port /local t] [
        t: rejoin ["/" any [port/path ""] any [port/target ""]]
        t
    ]

    url-of: func [port] [
        rejoin [port/scheme "://" port/host
            either find [80 443] port/port-id [""] [join ":" port/port-id]
            target-of port]
    ]

    ; The proxy that takes whole requests (not a SOCKS one), if any.
    generic-proxy: func [port /local p] [
        p: net-utils/proxy-of port
        if all [p not net-utils/socks? p] [p]
    ]
    proxy-auth: func [p] [
        if all [p net-utils/given p 'user] [
            join "Basic " enbase rejoin [net-utils/given p 'user ":" any [net-utils/given p 'pass ""]]
        ]
    ]

    request-of: func [port method post-data extra creds? /local h out u p] [
        p: generic-proxy port
        h: make object! [
            Accept: "*/*"
            Connection: "close"
            User-Agent: any [attempt [get in get in system/schemes port/scheme 'user-agent] "Tovra"]
            Host: either find [80 443] port/port-id [port/host] [rejoin [port/host ":" port/port-id]]
        ]
        if all [creds? port/user port/pass] [
            h: make h [Authorization: join "Basic " enbase rejoin [port/user ":" port/pass]]
        ]
        if all [p port/scheme = 'http proxy-auth p] [
            h: make h [Proxy-Authorization: proxy-auth p]
        ]
        if post-data [
            h: make h [
                Referer: copy/part u: url-of port any [find u "?" tail u]
                Content-Type: "application/x-www-form-urlencoded"
                Content-Length: length? post-data
            ]
        ]
        ; A read position asks for the rest of the resource only.
        if port/state/index > 0 [h: make h [Range: join "bytes=" join port/state/index "-"]]
        if block? extra [h: make h extra]
        ; Through a proxy that takes whole requests, the request names the
        ; whole URL (https goes through a CONNECT tunnel instead).
        out: rejoin [method " " either all [p port/scheme = 'http] [url-of port] [target-of port]
            either port/state/index > 0 [" HTTP/1.1"] [" HTTP/1.0"] crlf net-utils/export h crlf]
        out: to-binary out
        if post-data [append out to-binary post-data]
        out
    ]

    ; Bounds on one request, so that no peer can keep the client looping or
    ; gathering without end: redirects followed, interim "100 Continue"
    ; heads skipped; the bytes of one head (or of one chunk-size line) are
    ; held to net-utils/max-head.
    max-redirects: 20
    max-interim: 100

    digit: charset "0123456789"
    control: charset [#"^@" - #"^_" #"^~"]

    ; Sends one request on a fresh connection and answers the answer read
    ; back (see read-answer).  The connection is closed however the
    ; exchange ends.
    exchange: func [port request method /local sub e p via answer] [
        p: net-utils/proxy-of port
        via: either p [p] [port]
        sub: system/words/open/binary/direct make port! compose [
            scheme: (either port/scheme = 'https [to-lit-word 'ssl] [to-lit-word 'tcp])
            host: (via/host) port-id: (any [via/port-id either net-utils/socks? p [1080] [80]])
            timeout: (port/timeout)
        ]
        port/sub-port: sub
        answer: none
        if error? set/any 'e try [
            case [
                none? p []
                p/type = 'socks4 [net-utils/socks4-request port sub]
                net-utils/socks? p [net-utils/socks5-request port sub 'connect p]
                port/scheme = 'https [answer: tunnel port sub p]
            ]
            if none? answer [
                ; The TLS handshake checks the certificate against the host name.
                if port/scheme = 'https [
                    sub/host: port/host
                    system/words/set-modes sub [secure: true]
                ]
                insert sub request
                answer: read-answer port sub method
            ]
        ] [
            attempt [system/words/close sub]
            port/sub-port: none
            return e
        ]
        system/words/close sub
        port/sub-port: none
        answer
    ]

    ; A tunnel through a generic proxy for https; the TLS runs inside it.
    ; Answers none when the tunnel stands, or the proxy's 407 asking for
    ; credentials.  Any other answer is the proxy's own, never the secure
    ; server's: it is not followed and its body is not taken.
    tunnel: func [port sub p /local auth answer] [
        auth: proxy-auth p
        insert sub rejoin [
            "CONNECT " port/host ":" port/port-id " HTTP/1.1" crlf
            "Host: " port/host ":" port/port-id crlf
            either auth [rejoin ["Proxy-Authorization: " auth crlf]] [""]
            crlf]
        answer: read-answer port sub "CONNECT"
        if none? answer/status [
            net-utils/net-error reform ["Error.  Target url:" url-of port
                "could not be retrieved.  Server response: none"]
        ]
        switch/default answer/code [
            200 [none]
            407 [answer]
        ] [
            net-utils/net-error reform ["Error.  Target url:" url-of port
                "could not be retrieved.  Proxy error:" answer/status]
        ]
    ]

    ; Reads one answer as it arrives: interim heads skipped, the final head
    ; parsed, the body read only for a success to a request that has one.
    ; Answers an object of the status line (none when the peer does not
    ; speak HTTP: all it sends is then the body), the code, the header
    ; object and the body.
    read-answer: func [port sub method /local rd hd n len te chunked] [
        rd: make object! [sub: buf: at: url: secs: deadline: none]
        rd/sub: sub
        rd/secs: any [attempt [to-integer port/timeout] attempt [to-integer system/schemes/default/timeout] 30]
        rd/buf: rd/at: make binary! 8192
        rd/url: url-of port
        n: 0
        while [all [hd: read-head rd hd/code = 100]] [
            n: n + 1
            if n > max-interim [
                net-utils/net-error reform ["Error.  Target url:" rd/url
                    "could not be retrieved.  More than" max-interim "interim answers"]
            ]
        ]
        if none? hd [
            while [more rd] []
            if tail? rd/at [
                net-utils/net-error reform ["Error.  Target url:" rd/url
                    "could not be retrieved.  Server response: none"]
            ]
            return make object! [
                status: none code: 200 text: "" hdr: make object! [] body: take-rest rd none size: none
            ]
        ]
        hd/hdr: parse-header none hd/text
        len: content-length hd/hdr rd/url
        chunked: all [te: field hd/hdr 'Transfer-Encoding find form te "chunked"]
        hd/body: make binary! 0
        if all [find [200 201 206] hd/code not find ["HEAD" "CONNECT"] method] [
            hd/body: either chunked [de-chunk rd] [read-body rd len]
        ]
        ; A chunked answer's length is what its chunks held, whatever
        ; Content-Length says beside them.
        hd/size: either chunked [length? hd/body] [len]
        hd
    ]

    ; Reads more of the answer into rd/buf: false once the peer has closed.
    ; A connection reset is a read error.  While a head is read, no wait
    ; lasts past its deadline.
    more: func [rd /local n] [
        if rd/deadline [wait-until rd rd/deadline]
        n: read-io rd/sub rd/buf 65536
        if n < 0 [cut-short rd "the connection was reset"]
        n > 0
    ]
    ; The connection's time-out cut to what is left until the deadline
    ; (all of it again with none); past the deadline, a time-out.
    wait-until: func [rd deadline /local secs s] [
        secs: rd/secs
        if deadline [
            secs: to-integer round/ceiling to-decimal difference deadline now/precise
            if secs <= 0 [make error! [access timeout]]
        ]
        s: rd/sub
        while [port? s] [s/timeout: secs s: s/sub-port]
    ]
    cut-short: func [rd why] [
        make error! reduce ['access 'read-error rejoin [rd/url " (" why ")"]]
    ]

    ; Reads on until find-it finds what it looks for from rd/at (its
    ; answer), or the peer closes (none).  Each search starts near the end
    ; of what the last one saw, so a peer sending a byte at a time costs no
    ; rescans; a head past its bound is refused.
    read-until: func [rd find-it [any-function!] /local from r] [
        from: rd/at
        forever [
            if r: find-it from [return r]
            if (length? rd/at) > net-utils/max-head [
                net-utils/net-error reform ["Error.  Target url:" rd/url
                    "could not be retrieved.  Answer head longer than" net-utils/max-head "bytes"]
            ]
            from: skip tail rd/buf -2
            if (index? from) < index? rd/at [from: rd/at]
            if not more rd [return none]
        ]
    ]
    line-end: func [from] [find from #{0A}]
    ; The line end before an empty line (the end of a head).
    blank-line: func [from /local a b] [
        a: find from #{0A0D0A}
        b: find from #{0A0A}
        either all [a b] [either (index? a) < (index? b) [a] [b]] [any [a b]]
    ]

    ; The next head from rd/at: its status line, code and field text, rd/at
    ; moved past its empty line.  None when the bytes there do not start
    ; with a status line.  The whole head must come within the time-out,
    ; however the peer spaces its bytes, and end with its empty line.
    read-head: func [rd /local lf line n end fields] [
        if rd/secs > 0 [rd/deadline: now/precise + to-time rd/secs]
        lf: read-until rd :line-end
        line: to-string copy/part rd/at any [lf tail rd/buf]
        if all [not empty? line #"^M" = last line] [remove back tail line]
        if not find/match line "HTTP/" [
            head-done rd
            return none
        ]
        if none? lf [cut-short rd "the answer ended inside its head"]
        ; A peer that claims HTTP must send a status line of it: a code of
        ; other than three digits cannot be read as one of them.
        if not parse/all line ["HTTP/" digit "." digit some " " copy n 3 digit [end | " " to end]] [
            net-utils/net-error reform ["Error.  Target url:" rd/url
                "could not be retrieved.  Invalid status line:" mold line]
        ]
        rd/at: lf
        if none? end: read-until rd :blank-line [cut-short rd "the answer ended inside its head"]
        fields: to-string copy/part rd/at next end
        rd/at: skip end either 13 = pick end 2 [3] [2]
        head-done rd
        make object! [status: line code: to-integer n text: fields hdr: body: size: none]
    ]
    head-done: func [rd] [
        rd/deadline: none
        wait-until rd none
    ]

    ; A field's value (a block when it is repeated), none when absent.
    field: func [hdr name] [all [name: in hdr name get name]]

    ; The value of a text of digits in the base (10 or 16); none when it
    ; holds anything else or does not fit an integer.
    number-of: func [text base /local n d] [
        if empty? text [return none]
        n: 0
        foreach c text [
            if none? d: find "0123456789abcdef" c [return none]
            d: (index? d) - 1
            if any [d >= base n > ((2147483647 - d) / base)] [return none]
            n: n * base + d
        ]
        n
    ]

    ; Content-Length as an integer, none when absent.  A value that is not
    ; a non-negative integer, or repeated values that differ, refuse the
    ; answer: nothing it says about its length can be trusted.
    content-length: func [hdr url /local v n x] [
        if none? v: field hdr 'Content-Length [return none]
        n: none
        foreach x either block? v [v] [reduce [v]] [
            x: number-of trim form x 10
            if any [none? x all [n x <> n]] [
                net-utils/net-error reform ["Error.  Target url:" url
                    "could not be retrieved.  Invalid Content-Length:" form v]
            ]
            n: x
        ]
        n
    ]

    ; The body: exactly len bytes when a length is given, else all up to
    ; the close.  An answer that ends short of its length is a read error.
    read-body: func [rd len] [
        either len [
            while [(length? rd/at) < len] [
                if not more rd [cut-short rd rejoin ["the answer ended after " length? rd/at " of " len " bytes"]]
            ]
        ] [while [more rd] []]
        take-rest rd len
    ]

    ; The bytes from rd/at (at most n of them), moved to the head of the
    ; buffer rather than copied.
    take-rest: func [rd n] [
        remove/part rd/buf rd/at
        if n [clear skip rd/buf n]
        rd/at: rd/buf
    ]

    ; A chunked body taken apart: each chunk is a size line in hexadecimal
    ; (extensions after ";" ignored), the bytes and a line end; size 0 ends
    ; them, and the trailer fields after it are skipped.
    de-chunk: func [rd /local out lf text size] [
        out: make binary! 8192
        forever [
            if none? lf: read-until rd :line-end [cut-short rd "the answer ended inside its chunks"]
            text: trim to-string copy/part rd/at lf
            if size: find text ";" [text: trim copy/part text size]
            if none? size: number-of text 16 [
                net-utils/net-error reform ["Error.  Target url:" rd/url
                    "could not be retrieved.  Invalid chunk size:" mold text]
            ]
            if size = 0 [
                rd/at: lf
                read-until rd :blank-line
                return out
            ]
            rd/at: next lf
            while [(length? rd/at) < size] [
                if not more rd [cut-short rd "the answer ended inside its chunks"]
            ]
            append out copy/part rd/at size
            rd/at: skip rd/at size
            if none? lf: read-until rd :line-end [cut-short rd "the answer ended inside its chunks"]
            if not empty? trim to-string copy/part rd/at lf [
                net-utils/net-error reform ["Error.  Target url:" rd/url
                    "could not be retrieved.  A chunk is longer than its size"]
            ]
            rd/at: next lf
            ; What has been taken apart is dropped, so the buffer stays small.
            if (index? rd/at) > 1048576 [remove/part rd/buf rd/at rd/at: rd/buf]
        ]
    ]

    open: func [
        port /local custom method post-data extra allow visited url home creds? answer
        hdr body loc p asked
    ] [
        asked: false
        custom: port/state/custom
        method: "GET" post-data: extra: none allow: false
        if block? custom [
            if all [p: find custom 'post any [string? p/2 binary? p/2]] [
                method: "POST" post-data: p/2
                if block? pick p 3 [extra: pick p 3]
            ]
            if all [p: find custom 'header block? p/2] [
                extra: append copy any [extra []] p/2
            ]
            if find custom 'allow-downgrade [allow: true]
        ]
        if port/locals = 'query [method: "HEAD"]
        home: reduce [port/host port/port-id]
        visited: copy []
        forever [
            url: url-of port
            if find visited url [
                net-utils/net-error reform ["Error.  Target url:" url
                    "could not be retrieved.  Circular forwarding detected"]
            ]
            if (length? visited) > max-redirects [
                net-utils/net-error reform ["HTTP forwarding error: more than" max-redirects
                    "redirects, stopped at URL" url]
            ]
            append visited url
            creds?: home = reduce [port/host port/port-id]
            answer: exchange port request-of port method post-data extra creds? method
            hdr: answer/hdr
            switch/default answer/code [
                200 201 204 206 304 [
                    ; A server that ignores Range sends the whole resource.
                    body: answer/body
                    if all [answer/code = 200 port/state/index > 0] [body: skip body port/state/index]
                    port/locals: make object! [headers: hdr content: copy body]
                    if p: in hdr 'Last-Modified [port/date: parse-header-date get p]
                    port/size: any [answer/size length? body]
                    break
                ]
                300 301 302 307 [
                    if none? loc: field hdr 'Location [
                        net-utils/net-error reform ["Error.  Target url:" url
                            "could not be retrieved.  Server response:" answer/status]
                    ]
                    if block? loc [loc: first loc]
                    if empty? trim copy form loc [
                        net-utils/net-error reform ["HTTP forwarding error: empty Location field in the answer from URL" url]
                    ]
                    follow port loc allow
                    if post-data [method: "GET" post-data: none]
                ]
                407 [
                    ; Asked once for credentials the proxy lacked, at a
                    ; terminal only; refused ones are final.
                    p: generic-proxy port
                    if any [none? p asked net-utils/given p 'user not terminal?] [
                        net-utils/net-error reform ["Error. Target url:" url
                            "could not be retrieved: Proxy authentication denied"]
                    ]
                    asked: true
                    p/user: ask "Enter proxy authentication username: "
                    p/pass: ask/hide "Enter proxy authentication password: "
                    remove back tail visited
                ]
            ] [
                net-utils/net-error reform ["Error.  Target url:" url
                    "could not be retrieved.  Server response:" answer/status]
            ]
        ]
        port/state/index: 0
        port/state/flags: port/state/flags or port-flags
        port
    ]

    ; Points the port at a Location: an absolute URL replaces scheme, host,
    ; port, path and target; a relative one the path and target.  Control
    ; characters in it would reach the request line, so it is refused;
    ; blanks are sent encoded.
    follow: func [port loc allow /local new scheme sep] [
        if find loc control [
            net-utils/net-error reform ["HTTP forwarding error: control characters in the target" mold loc]
        ]
        loc: replace/all copy loc " " "%20"
        either sep: find loc "://" [
            ; Only a known scheme becomes a word, never a peer's text.
            scheme: lowercase copy/part loc sep
            if find ["http" "https"] scheme [scheme: to-word scheme]
            forward-check port/scheme scheme allow loc
            new: make object! [user: pass: host: port-id: path: target: none]
            net-utils/url-parser/parse-url new loc
            if none? new/host [
                net-utils/net-error reform ["HTTP forwarding error: no host in the Location" mold loc]
            ]
            port/scheme: scheme
            port/host: new/host
            port/port-id: any [new/port-id either scheme = 'https [443] [80]]
            port/path: new/path
            port/target: new/target
        ] [
            either #"/" = first loc [
                new: make object! [user: pass: host: port-id: path: target: none]
                net-utils/url-parser/parse-url new join "http://x" loc
                port/path: new/path
                port/target: new/target
            ] [
                new: make object! [user: pass: host: port-id: path: target: none]
                net-utils/url-parser/parse-url new rejoin ["http://x/" any [port/path ""] loc]
                port/path: new/path
                port/target: new/target
            ]
        ]
    ]

    read: func [port data /local n c] [
        c: port/locals/content
        n: min port/state/num length? c
        append data copy/part c n
        remove/part c n
        n
    ]
    close: func [port] [port/sub-port: none]
    ; A query that gets its answer marks the target as there (the words
    ; that ask whether a url exists test the status); a failed one raises.
    query: func [port] [
        port/locals: 'query
        port/status: none
        open port
        port/locals: none
        port/status: 'file
        port
    ]
]

; https is the http handler over an ssl sub-port (the ssl component, loaded
; after this one, provides the scheme).
net-utils/net-install 'http http-protocol 80
net-utils/net-install 'https http-protocol 443
system/schemes/http: make system/schemes/http [
    user-agent: reform ["Tovra" system/product system/version]
]
system/schemes/https: make system/schemes/https [
    user-agent: reform ["Tovra" system/product system/version]
]

net-utils/loading?: false
