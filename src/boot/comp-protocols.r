Tovra [
    Title: "Tovra Internet Protocols"
    Name: protocols
    Version: 1.71.0
    Date: 13-Dec-2026
]

; The higher Internet protocols, written as script schemes: each handler is
; an object of functions that the object scheme calls for the port actions,
; and each talks to its server through a tcp sub-port.  The line protocols
; (smtp, pop, finger...) open that sub-port in line mode; http reads its
; whole answer as bytes, since a body need not be text.  Only definitions
; run here, so the component cannot fail while it loads.

net-utils: make object! [
    loading?: true
    net-log: func [data] [
        if net-watch [print ["Net-log:" either block? data [reform data] [data]]]
        data
    ]

    ; The most a peer may send: one reply of command lines, and one
    ; message, article or literal.
    reply-max: 1048576
    message-max: 268435456

    ; One reply of many lines, counted as it comes: [deadline bytes max].
    ; A reply larger than its bound, or (with /timed) one that takes longer
    ; than the port's time-out from its start, is an error, however steadily
    ; the peer keeps talking.
    reply-start: func [port max [integer!]] [
        reduce [now/precise + to-time any [attempt [to-integer port/timeout] 30] 0 max]
    ]
    reply-grow: func [port reply [block!] line [string!] /timed] [
        reply/2: reply/2 + 2 + length? line
        if reply/2 > reply/3 [net-error reform ["Server error:" port/scheme "reply too long"]]
        if all [timed now/precise > reply/1] [make error! [access timeout]]
    ]

    ; A user error with the text; returning it raises it in the caller.
    net-error: func [text [string!]] [make error! text]

    ; Every header field name a peer sends becomes a word, and words are
    ; never freed: one head may hold max-fields fields, and a session may
    ; bring max-names distinct names (spellings counted apart, as each is
    ; a word of its own), so no peer can fill the word table.
    max-fields: 1000
    max-names: 8000
    names: make hash! 256
    field-word: func [name [string!]] [
        if not find/case names name [
            if (length? names) >= max-names [
                net-error reform ["Too many distinct header field names in this session (more than"
                    join max-names ")"]
            ]
            append names name
        ]
        to-word name
    ]

    ; Sends each stimulus of the block and checks each reply against its
    ; expected start (a block gives alternatives; * and ? are wildcards).
    all-of: :all
    confirm: func [
        port [port!] pairs [block! none!] /multiline /all
        /local sub stim want line lines code ok reply
    ] [
        ; /all names the refinement here, so the native is all-of.
        if none? pairs [return none]
        sub: port/sub-port
        lines: copy []
        foreach [stim want] bind/copy pairs port [
            if all-of [word? stim stim <> 'none] [stim: get stim]
            if stim <> 'none [
                if block? stim [stim: reform reduce stim]
                if not none? stim [
                    stim: form stim
                    net-utils/line-check port stim
                    net-log stim insert sub stim
                ]
            ]
            if all-of [word? want want <> 'none] [want: get want]
            if all-of [want <> 'none not none? want] [
                line: pick sub 1
                if none? line [net-utils/net-error reform ["Server error:" port/scheme "connection failed"]]
                net-log line
                clear lines
                append lines line
                if all-of [multiline (length? line) >= 4 line/4 = #"-"] [
                    code: rejoin [copy/part line 3 " "]
                    reply: net-utils/reply-start port net-utils/reply-max
                    until [
                        line: pick sub 1
                        if none? line [net-utils/net-error reform ["Server error:" port/scheme "connection failed"]]
                        net-utils/reply-grow/timed port reply line
                        net-log line
                        append lines line
                        any [line = copy/part code 3 find/match line code]
                    ]
                ]
                ok: false
                foreach w either block? want [want] [reduce [want]] [
                    if find/match/any first lines form w [ok: true break]
                ]
                if not ok [net-utils/net-error reform ["Server error:" port/scheme first lines]]
            ]
        ]
        either all [copy lines] [last lines]
    ]

    ; A command is one line: a line break inside it (a %0D%0A decoded
    ; from a URL, say) would send the server a second command.
    line-check: func [port text [string!]] [
        if any [find text "^M" find text "^/" find text "^@"] [
            net-error reform ["Invalid command for" port/scheme "(a line break or NUL inside)"]
        ]
    ]

    ; A header field is one line: a line break in a value would add a
    ; field of the sender's choosing (a Bcc, say) or end the header.
    header-check: func [obj [object!] /local v] [
        foreach w next first obj [
            v: get in obj w
            if all [not none? v not unset? v any [find form v "^M" find form v "^/"]] [
                net-error reform ["Invalid header field" w "(a line break inside)"]
            ]
        ]
        obj
    ]

    ; A mail address as a command takes it: only the characters an address
    ; may hold, so none can close the brackets or add parameters.
    address-char: charset [#"a" - #"z" #"A" - #"Z" #"0" - #"9" "!#$%&'*+-/=?^^_`{|}~.@"]
    address-check: func [a /empty /local t] [
        t: form a
        if not parse/all t either empty [[any address-char]] [[some address-char]] [
            net-error reform ["ESMTP: Invalid address" mold t]
        ]
        t
    ]

    ; A message body after DATA or POST: every line end (CR LF, a lone CR
    ; or a lone LF) becomes one, and a line that starts with "." gets a
    ; second, so nothing in the text can end the message early.
    send-data: func [sub text [string!]] [
        text: replace/all replace/all copy text "^M^/" "^/" "^M" "^/"
        foreach line parse/all text "^/" [
            insert sub either #"." = first join line " " [join "." line] [line]
        ]
    ]

    net-install: func [proto-name [word!] proto-object [object!] port-id [integer!] /local entry] [
        entry: make system/schemes/default [
            scheme: proto-name
            handler: proto-object
            passive: none
            cache-size: 5
        ]
        entry/port-id: port-id
        entry/proxy: make object! [host: port-id: user: pass: type: bypass: none]
        system/schemes: make system/schemes reduce [to-set-word proto-name entry]
        ; The component's own schemes are installed silently at start-up.
        if not any [loading? system/options/quiet] [print [proto-name "protocol loaded"]]
        entry
    ]

    export: func [obj [object!] /local out v] [
        out: make string! 256
        foreach w next first obj [
            v: get in obj w
            if all [not none? v not unset? v] [repend out [w ": " v crlf]]
        ]
        out
    ]

    url-parser: make object! [
        parse-url: func [
            port [port! object!] url [url! string!] /set-scheme /no-error
            /local text scheme rest user pass host num path target at2 digits
        ] [
            text: form url
            digits: charset "0123456789"
            if not scheme: find text ":" [
                if no-error [return none]
                net-utils/net-error reform ["URL error:" url]
            ]
            rest: next scheme
            scheme: copy/part text scheme
            if set-scheme [port/scheme: to-word scheme]
            if find/match rest "//" [rest: skip rest 2]
            user: pass: none
            ; The user part ends at the last "@" before the first "/".
            at2: any [find rest "/" tail rest]
            if host: find/last copy/part rest at2 "@" [
                user: copy/part rest at2: index? host
                user: copy/part rest (index? host) - 1
                rest: skip rest index? host
                if pass: find user ":" [
                    user: copy/part user pass
                    pass: copy next pass
                ]
            ]
            at2: any [find rest "/" tail rest]
            host: copy/part rest at2
            num: none
            if num: find host ":" [
                if not parse next num [1 5 digits] [
                    if no-error [return none]
                    net-utils/net-error reform ["URL error:" url]
                ]
                num: to-integer copy next num
                host: copy/part host find host ":"
            ]
            rest: at2
            if rest: find rest "#" [rest: copy/part at2 rest] 
            if none? rest [rest: at2]
            rest: copy rest
            if tail? rest [rest: none]
            if rest [rest: next rest]
            path: target: none
            if all [rest not empty? rest] [
                either at2: find/last rest "/" [
                    path: copy/part rest next at2
                    target: copy next at2
                ] [target: copy rest]
                if empty? target [target: none]
            ]
            if user [port/user: dehex user]
            if pass [port/pass: dehex pass]
            if not empty? host [port/host: host]
            if num [port/port-id: num]
            port/path: path
            port/target: target
            port
        ]
    ]

    ; The proxy a port goes through: its scheme's, else the default one,
    ; unless the host matches a pattern of the bypass list (by name or,
    ; failing that, by address).
    proxy-of: func [port /local p addr] [
        p: attempt [port/proxy]
        if not all [object? p p/host] [p: attempt [system/schemes/default/proxy]]
        if not all [object? p p/host] [return none]
        if block? p/bypass [
            foreach pat p/bypass [
                if bypassed? port/host form pat [return none]
                if all [
                    addr: any [addr attempt [form read join dns:// port/host] ""]
                    bypassed? addr form pat
                ] [return none]
            ]
        ]
        p
    ]
    bypassed?: func [host pat /local r] [
        all [string? host r: find/match/any host pat tail? r]
    ]
    socks?: func [p] [all [p find [socks socks4 socks5] p/type]]
    ; A proxy credential set-net left to be asked for is a function that
    ; has not run yet: it counts as none until asked.
    given: func [p field /local v] [
        v: get in p field
        if any-function? :v [return none]
        v
    ]

    ; What `copy` of a mailbox port (pop, imap, nntp) answers: the items
    ; after its position, as many as its range holds and none past limit,
    ; each fetched by the scheme's own item function.
    copy-items: func [port limit [integer!] item [any-function!] /local out i] [
        ; The count is the server's word: room grows as items come.
        out: make block! min port/state/num 256
        i: port/state/index
        loop port/state/num [
            i: i + 1
            if i > limit [break]
            append out item port i
        ]
        out
    ]

    ; Exactly n bytes of the sub-port as text, however its lines end.
    read-bytes: func [port sub room n /local buf] [
        if n > room [net-error reform ["Server error:" port/scheme "reply too long"]]
        buf: make binary! min n 65536
        while [n > length? buf] [
            if 0 >= read-io sub buf n - length? buf [
                net-error reform ["Server error:" port/scheme "connection failed"]
            ]
        ]
        to-string buf
    ]

    port-bytes: func [n] [skip debase/base to-hex n 16 2]
    read-exact: func [sub n /local buf] [
        buf: make binary! n
        while [n > length? buf] [
            if 0 >= read-io sub buf n - length? buf [net-error "Failed proxy handshake"]
        ]
        buf
    ]
    ; The SOCKS 5 dialogue on a connection to the proxy: greeting with no
    ; authentication and user/password, the sub-negotiation when the
    ; proxy picks the latter, then the connect or bind request.
    socks5-request: func [port sub mode p /local r user pass req n] [
        write-io sub #{05020002} 4
        r: read-exact sub 2
        if any [r/1 <> 5 r/2 = 255 not find [0 2] r/2] [net-error "Failed proxy handshake"]
        if r/2 = 2 [
            user: form any [p/user ""] pass: form any [p/pass ""]
            req: rejoin [#{01} to-char length? user user to-char length? pass pass]
            write-io sub req length? req
            r: read-exact sub 2
            if r/2 <> 0 [net-error "Failed proxy user authentication"]
        ]
        req: rejoin [#{05} to-char either mode = 'bind [2] [1] #{0003}
            to-char length? form port/host form port/host port-bytes port/port-id]
        write-io sub req length? req
        socks5-reply port sub
    ]
    ; One SOCKS 5 answer: answers the address and port it names.
    socks5-reply: func [port sub /local r ip n] [
        r: read-exact sub 4
        if any [r/1 <> 5 r/2 <> 0] [net-error reform ["Connection to" port/host "failed"]]
        ip: switch/default r/4 [
            1 [to-tuple read-exact sub 4]
            3 [to-string read-exact sub to-integer first read-exact sub 1]
            4 [read-exact sub 16]
        ] [net-error "Failed proxy handshake"]
        n: read-exact sub 2
        reduce [ip n/1 * 256 + n/2]
    ]
    socks4-request: func [port sub /local ip req r] [
        ip: attempt [to-tuple port/host]
        if not all [tuple? ip 4 = length? ip] [
            ip: attempt [read join dns:// port/host]
            if not tuple? ip [net-error reform ["Connection to" port/host "failed"]]
        ]
        req: rejoin [#{0401} port-bytes port/port-id to-binary ip #{00}]
        write-io sub req length? req
        r: read-exact sub 8
        if r/2 <> 90 [net-error reform ["Connection to" port/host "failed"]]
        reduce [ip port/port-id]
    ]
    ; Opens the sub-port to the proxy and asks it for the port's host.
    ; For bind, the sub-port's local-ip and local-port become the address
    ; the proxy listens on, which the caller hands to the server.
    connect-proxy: func [
        port mode [word!] /sub-protocol subproto /lines /crlf /local p sub e at
    ] [
        p: proxy-of port
        if not socks? p [net-error "Failed proxy handshake"]
        sub: make port! compose [
            scheme: (to-lit-word any [subproto 'tcp]) host: (p/host) port-id: (any [p/port-id 1080])
            timeout: (port/timeout)
        ]
        sub: case [
            crlf [system/words/open/lines/with sub "^M^/"]
            lines [system/words/open/lines sub]
            true [system/words/open/binary/direct sub]
        ]
        if error? set/any 'e try [
            at: either p/type = 'socks4 [socks4-request port sub] [socks5-request port sub mode p]
        ] [
            attempt [system/words/close sub]
            return e
        ]
        if mode = 'bind [sub/local-ip: at/1 sub/local-port: at/2]
        sub
    ]
    connect-proxy-socks4: func [port /sub-protocol subproto] [
        either sub-protocol [connect-proxy/sub-protocol port 'connect subproto] [connect-proxy port 'connect]
    ]
    ; The second answer of a bind: the peer that connected.
    accept-proxy: func [port sub /local at] [
        at: socks5-reply port sub
        sub/remote-ip: at/1 sub/remote-port: at/2
        sub
    ]

    to-itime: func [t [time!]] [
        rejoin [pad2 t/hour ":" pad2 t/minute ":" pad2 to-integer t/second]
    ]
    pad2: func [n] [n: form n either 1 = length? n [join "0" n] [n]]
    to-idate: func [d [date!] /local z] [
        z: any [d/zone 0:00]
        rejoin [
            pick ["Mon" "Tue" "Wed" "Thu" "Fri" "Sat" "Sun"] d/weekday ", "
            d/day " "
            pick ["Jan" "Feb" "Mar" "Apr" "May" "Jun" "Jul" "Aug" "Sep" "Oct" "Nov" "Dec"] d/month
            " " d/year " " to-itime any [d/time 0:00] " "
            either negative? z ["-"] ["+"] pad2 abs z/hour pad2 abs z/minute
        ]
    ]
]

decode-url: func ["Decodes a URL into an object of its parts." url [url! string!] /local o] [
    o: make object! [user: pass: host: port-id: path: target: none]
    net-utils/url-parser/parse-url o url
    o
]

parse-header: func [
    "Parses mail-style header lines into an object."
    parent [object! none!] data [any-string!]
    /local lines fields name val text body word blk i name-char count
] [
    name-char: charset [#"a" - #"z" #"A" - #"Z" #"0" - #"9" "-_."]
    text: to-string data
    fields: copy []
    body: none
    count: 0
    if i: find text "^/^/" [body: copy skip i 2 text: copy/part text i]
    if all [none? body i: find text "^M^/^M^/"] [body: copy skip i 4 text: copy/part text i]
    ; A lone CR stays in its value, where a caller can see and refuse it.
    replace/all text "^M^/" "^/"
    name: none
    foreach line parse/all text "^/" [
        case [
            all [name not empty? line find " ^-" first line] [
                blk: select fields name
                either block? blk [append last blk join " " trim copy line] [
                    change/only find/tail fields name join blk join " " trim copy line
                ]
            ]
            all [i: find line ":" parse/all copy/part line i [some name-char]] [
                count: count + 1
                if count > net-utils/max-fields [
                    net-utils/net-error reform ["Header has too many fields (more than"
                        join net-utils/max-fields ")"]
                ]
                name: net-utils/field-word copy/part line i
                val: trim copy next i
                either blk: find/tail fields name [
                    either block? first blk [append first blk val] [change/only blk reduce [first blk val]]
                ] [repend fields [name val]]
            ]
            true [name: none]
        ]
    ]
    if body [repend fields ['content body]]
    blk: copy []
    foreach [name val] fields [repend blk [to-set-word name val]]
    either parent [make parent blk] [make object! blk]
]

parse-header-date: func [
    "Turns a mail or http date into a date; text that does not convert gives now."
    data [string! none!] /local t parts zone d
] [
    if none? data [return now]
    t: trim copy data
    if d: find t "," [t: next d]
    parts: parse t none
    zone: ""
    if all [(length? parts) >= 5 find "+-" first parts/5 (length? parts/5) = 5] [
        zone: rejoin [copy/part parts/5 3 ":" copy skip parts/5 3]
    ]
    any [
        attempt [to-date rejoin [parts/1 "-" parts/2 "-" parts/3 "/" any [parts/4 "0:00"] zone]]
        now
    ]
]

; A scheme's handler extends this one.
root-protocol: make object! [
    port-flags: 0
    ; Mail and news lines end at CR LF alone: a lone CR or LF inside a
    ; message is data, so it cannot end a line (or a message) early.
    crlf-lines: false
    open-check: none
    close-check: none
    write-check: none

    init: func [port spec] [
        if url? spec [net-utils/url-parser/parse-url port spec]
        if none? port/host [net-utils/net-error reform ["No network server for" port/scheme "is specified"]]
        if none? port/port-id [net-utils/net-error reform ["No port address for" port/scheme "is specified"]]
        if url? spec [port/url: spec]
        port
    ]

    open-proto: func [port /sub-protocol subproto /secure /generic /local sub p] [
        if not sub-protocol [subproto: 'tcp]
        if not system/options/quiet [net-utils/net-log ["connecting to:" port/host]]
        p: net-utils/proxy-of port
        either net-utils/socks? p [
            port/sub-port: either crlf-lines [
                net-utils/connect-proxy/sub-protocol/crlf port 'connect subproto
            ] [net-utils/connect-proxy/sub-protocol/lines port 'connect subproto]
        ] [
            sub: make port! compose [
                scheme: (to-lit-word subproto)
                host: (either all [generic p] [p/host] [port/host])
                port-id: (either all [generic p] [p/port-id] [port/port-id])
                timeout: (port/timeout)
            ]
            port/sub-port: either crlf-lines [system/words/open/lines/with sub "^M^/"] [system/words/open/lines sub]
        ]
        if all [secure find [ssl tls] subproto] [
            port/sub-port/host: port/host
            system/words/set-modes port/sub-port [secure: true]
        ]
        port/sub-port/timeout: port/timeout
        foreach f [user pass path target] [set in port/sub-port f get in port f]
        if open-check [net-utils/confirm/multiline port open-check]
        port/state/flags: port/state/flags or port-flags
        port
    ]

    open: func [port] [open-proto port]
    close: func [port] [
        if port/sub-port [
            attempt [net-utils/confirm port close-check]
            attempt [system/words/close port/sub-port]
            port/sub-port: none
        ]
    ]
    read: func [port data] [read-io port/sub-port data port/state/num]
    write: func [port data] [write-io port/sub-port data port/state/num]
    get-sub-port: func [port] [port/sub-port]
    awake: func [port] [none]
    get-modes: func [port modes] [system/words/get-modes port/sub-port modes]
    set-modes: func [port modes] [system/words/set-modes port/sub-port modes]
]

; ---- finger, whois, daytime ------------------------------------------------------

use [finger-protocol whois-protocol daytime-protocol] [
    ; A question line (finger, whois) then the whole answer, served from
    ; the port's locals by read.
    finger-protocol: make root-protocol [
        question: func [port] [any [port/user port/target ""]]
        open: func [port /local line out reply] [
            open-proto port
            if question port [
                net-utils/line-check port form question port
                insert port/sub-port form question port
            ]
            out: make string! 1024
            reply: net-utils/reply-start port net-utils/reply-max
            while [line: pick port/sub-port 1] [
                net-utils/reply-grow/timed port reply line
                append out line append out newline
            ]
            port/locals: out
        ]
        read: func [port data /local n] [
            n: min port/state/num length? port/locals
            append data copy/part port/locals n
            remove/part port/locals n
            n
        ]
    ]
    whois-protocol: make finger-protocol [
        question: func [port] [any [port/target port/user ""]]
    ]
    daytime-protocol: make finger-protocol [
        question: func [port] [none]
    ]
    net-utils/net-install 'Finger finger-protocol 79
    net-utils/net-install 'Whois whois-protocol 43
    net-utils/net-install 'Daytime daytime-protocol 13
]

; ---- http -------------------------------------------------------------------------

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
    ; heads skipped, and the bytes of one head (or of one chunk-size line).
    max-redirects: 20
    max-interim: 100
    max-head: 1048576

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
    ; Answers none when the tunnel stands, else the proxy's answer, which
    ; stands for the server's.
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
        if answer/code <> 200 [answer]
    ]

    ; Reads one answer as it arrives: interim heads skipped, the final head
    ; parsed, the body read only for a success to a request that has one.
    ; Answers an object of the status line (none when the peer does not
    ; speak HTTP: all it sends is then the body), the code, the header
    ; object and the body.
    read-answer: func [port sub method /local rd hd n len te chunked] [
        rd: make object! [sub: buf: at: url: none]
        rd/sub: sub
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
    ; A connection reset is a read error.
    more: func [rd /local n] [
        n: read-io rd/sub rd/buf 65536
        if n < 0 [cut-short rd "the connection was reset"]
        n > 0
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
            if (length? rd/at) > max-head [
                net-utils/net-error reform ["Error.  Target url:" rd/url
                    "could not be retrieved.  Answer head longer than" max-head "bytes"]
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
    ; with a status line.
    read-head: func [rd /local lf line n end fields] [
        lf: read-until rd :line-end
        line: to-string copy/part rd/at any [lf tail rd/buf]
        if all [not empty? line #"^M" = last line] [remove back tail line]
        if not parse/all line ["HTTP/" digit "." digit some " " copy n 3 digit to end] [return none]
        rd/at: any [lf tail rd/buf]
        either end: read-until rd :blank-line [
            fields: to-string copy/part rd/at next end
            rd/at: skip end either 13 = pick end 2 [3] [2]
        ] [
            fields: to-string rd/at
            rd/at: tail rd/buf
        ]
        make object! [status: line code: to-integer n text: fields hdr: body: size: none]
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
                    follow port loc allow
                    if post-data [method: "GET" post-data: none]
                ]
                407 [
                    ; Asked once for credentials the proxy lacked; refused
                    ; ones are final.
                    p: generic-proxy port
                    if any [none? p asked net-utils/given p 'user] [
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
    query: func [port] [
        port/locals: 'query
        open port
        port/locals: none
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

; ---- mail: smtp, esmtp, pop ------------------------------------------------------------

net-utils/loading?: true

use [local-host] [
    local-host: does [any [attempt [form read dns://] "localhost"]]

    smtp-protocol: make root-protocol [
        port-flags: system/standard/port-flags/direct
        open-check: [none "220" ["HELO" local-host] "250"]
        close-check: ["QUIT" "221"]
        write: func [port data /local sub text] [
            text: copy/part data port/state/num
            sub: port/sub-port
            either find/match text "DATA" [
                net-utils/confirm port ["DATA" "354"]
                net-utils/send-data sub next any [find text newline tail text]
                net-utils/confirm port ["." "250"]
            ] [
                net-utils/confirm port reduce [text "250"]
            ]
            port/state/num
        ]
    ]

    esmtp-protocol: make root-protocol [
        port-flags: system/standard/port-flags/pass-thru
        close-check: ["QUIT" "221"]
        open: func [port /local lines methods sub line] [
            open-proto port
            net-utils/confirm port [none "220"]
            ; HELO only when EHLO is refused: an answer too long, too slow
            ; or cut off is an error, not a reason to start over.
            lines: net-utils/confirm/multiline/all port reduce [reform ["EHLO" local-host] ["250" "4" "5"]]
            if not find/match first lines "250" [
                lines: none
                net-utils/confirm port reduce [reform ["HELO" local-host] "250"]
            ]
            methods: copy []
            foreach line any [lines []] [
                if find line "AUTH" [
                    foreach m [CRAM-MD5 PLAIN LOGIN] [if find line form m [append methods m]]
                ]
            ]
            if all [port/user port/pass] [
                sub: port/sub-port
                case [
                    find methods 'CRAM-MD5 [
                        line: net-utils/confirm port ["AUTH CRAM-MD5" "334"]
                        line: to-string debase skip line 4
                        line: lowercase enbase/base checksum/method/key line 'md5 port/pass 16
                        net-utils/confirm port reduce [enbase rejoin [port/user " " line] "235"]
                    ]
                    find methods 'LOGIN [
                        net-utils/confirm port reduce [
                            "AUTH LOGIN" "334" enbase port/user "334" enbase port/pass "235"]
                    ]
                    find methods 'PLAIN [
                        net-utils/confirm port reduce [
                            join "AUTH PLAIN " enbase rejoin [port/user #"^@" port/user #"^@" port/pass]
                            "235"]
                    ]
                ]
            ]
            port/state/flags: port/state/flags or port-flags
            port
        ]
        insert: func [port data /part range /only /dup count /local sub] [
            if not all [
                block? data 3 = length? data block? data/2 string? data/3
                any [email? data/1 string? data/1]
            ] [return net-utils/net-error "ESMTP: Invalid command"]
            sub: port/sub-port
            foreach rcpt data/2 [net-utils/address-check rcpt]
            net-utils/confirm port reduce [rejoin ["MAIL FROM: <" net-utils/address-check/empty data/1 ">"] "250"]
            foreach rcpt data/2 [
                net-utils/confirm port reduce [rejoin ["RCPT TO: <" rcpt ">"] "250"]
            ]
            net-utils/confirm port ["DATA" "354"]
            net-utils/send-data sub data/3
            net-utils/confirm port ["." "250"]
            port
        ]
    ]

    ; pick, copy and remove are this handler's own actions here, so the
    ; natives are reached through system/words.
    pop-protocol: make root-protocol [
        port-flags: system/standard/port-flags/pass-thru
        crlf-lines: true
        close-check: ["QUIT" "+OK"]
        open: func [port /local greet stamp sub sizes line reply] [
            open-proto port
            greet: net-utils/confirm port [none "+OK"]
            ; APOP when asked for; a refused APOP is not retried with the
            ; password in clear text, which is what APOP exists to avoid.
            either port/algorithm = 'apop [
                stamp: all [find greet "<" find/last greet ">"]
                if not stamp [
                    return net-utils/net-error "Server error: pop no APOP timestamp in the greeting"
                ]
                stamp: system/words/copy/part find greet "<" next find/last greet ">"
                net-utils/confirm port reduce [
                    reform ["APOP" port/user lowercase enbase/base checksum/method join stamp port/pass 'md5 16]
                    "+OK"]
            ] [
                net-utils/confirm port reduce [reform ["USER" port/user] "+OK" reform ["PASS" port/pass] "+OK"]
            ]
            line: net-utils/confirm port ["STAT" "+OK"]
            line: parse line none
            port/state/tail: to-integer line/2
            port/locals: make object! [total: to-integer line/3 sizes: make block! 8 numbers: make block! 8]
            net-utils/confirm port ["LIST" "+OK"]
            sub: port/sub-port
            reply: net-utils/reply-start port net-utils/message-max
            while [all [line: system/words/pick sub 1 line <> "."]] [
                net-utils/reply-grow/timed port reply line
                line: parse line none
                append port/locals/sizes to-integer line/2
                append port/locals/numbers to-integer line/1
            ]
            port/state/flags: port/state/flags or port-flags
            port
        ]
        get-message: func [port n /local sub out line reply] [
            net-utils/confirm port reduce [reform ["RETR" system/words/pick port/locals/numbers n] "+OK"]
            sub: port/sub-port
            out: make string! 1024
            reply: net-utils/reply-start port net-utils/message-max
            while [all [line: system/words/pick sub 1 line <> "."]] [
                net-utils/reply-grow port reply line
                if #"." = first join line " " [system/words/remove line]
                append out line append out newline
            ]
            out
        ]
        pick: func [port index] [
            if any [index < 1 index > length? port/locals/numbers] [return none]
            get-message port index
        ]
        copy: func [port /part range /deep] [
            net-utils/copy-items port length? port/locals/numbers :get-message
        ]
        remove: func [port /part range /local i] [
            i: port/state/index + 1
            loop port/state/num [
                if i > length? port/locals/numbers [break]
                net-utils/confirm port reduce [reform ["DELE" system/words/pick port/locals/numbers i] "+OK"]
                system/words/remove at port/locals/numbers i
                system/words/remove at port/locals/sizes i
                port/state/tail: port/state/tail - 1
            ]
            port
        ]
    ]

    net-utils/net-install 'smtp smtp-protocol 25
    net-utils/net-install 'esmtp esmtp-protocol 25
    net-utils/net-install 'pop pop-protocol 110
]

set-net: func [
    "Network setup: email, default server, pop server, proxy host, port and type, esmtp user and password."
    settings [block!] /local item val
] [
    val: func [n /local v] [
        v: pick settings n
        case [v = 'none [none] word? v [form v] true [v]]
    ]
    if item: val 1 [system/user/email: to-email item]
    if item: val 2 [
        foreach s [default smtp esmtp] [
            if in system/schemes s [set in get in system/schemes s 'host item]
        ]
    ]
    if item: val 3 [system/schemes/pop/host: item]
    system/schemes/default/proxy/host: val 4
    system/schemes/default/proxy/port-id: all [val 5 to-integer form val 5]
    system/schemes/default/proxy/type: all [item: val 6 to-word form item]
    if all [system/schemes/default/proxy/host none? system/schemes/default/proxy/type] [
        system/schemes/default/proxy/type: 'socks
    ]
    ; Proxy credentials not given are asked for once, when first needed.
    if system/schemes/default/proxy/host [
        if none? get in system/schemes/default/proxy 'user [
            system/schemes/default/proxy/user: func [] [
                system/schemes/default/proxy/user: ask "Enter proxy authentication username: "
            ]
        ]
        if none? get in system/schemes/default/proxy 'pass [
            system/schemes/default/proxy/pass: func [] [
                system/schemes/default/proxy/pass: ask/hide "Enter proxy authentication password: "
            ]
        ]
    ]
    if system/user/email [system/schemes/ftp/pass: form system/user/email]
    either (pick settings 7) = 'ask [
        system/schemes/esmtp/user: ask "Enter ESMTP authentication username: "
        system/schemes/esmtp/pass: ask/hide "Enter ESMTP authentication password: "
    ] [
        system/schemes/esmtp/user: val 7
        system/schemes/esmtp/pass: val 8
    ]
    exit
]

import-email: func [
    "Parses a mail message into an object of its header fields and content."
    data [any-string!] /multiple parent [object!]
    /local msg addresses
] [
    ; The address is the text in angle brackets, or the first word; a
    ; comment in parentheses is skipped.
    addresses: func [v /local out a] [
        if none? v [return none]
        if block? v [v: rejoin collect [foreach x v [keep x keep ", "]]]
        out: copy []
        foreach part parse/all form v "," [
            while [a: find part "("] [remove/part a any [find a ")" tail a] if a/1 = #")" [remove a]]
            a: either find part "<" [copy/part next find part "<" any [find part ">" tail part]] [
                first parse trim copy part " ^-;"
            ]
            if all [a not empty? trim a] [append out to-email a]
        ]
        out
    ]
    msg: parse-header any [parent system/standard/email] data
    msg/Date: parse-header-date msg/Date
    msg/From: addresses msg/From
    msg/To: addresses msg/To
    msg/Reply-To: addresses msg/Reply-To
    if multiple [msg/CC: addresses msg/CC msg/BCC: addresses msg/BCC]
    msg
]

; ---- ftp ---------------------------------------------------------------------------

use [ftp-protocol dir-cache conn-cache month-names] [
    month-names: ["jan" "feb" "mar" "apr" "may" "jun" "jul" "aug" "sep" "oct" "nov" "dec"]
    ; Logged-in command connections kept after close, oldest first: the
    ; key (see conn-key), the sub-port and the home directory.  One is
    ; used again once a CWD to its home directory succeeds.
    conn-cache: make block! 15
    ; Listings recently read, newest first: the key (host, port, user and
    ; directory) then the entries.  Any change made through ftp drops it.
    dir-cache: make block! 10

    ; A file is read or written over one data connection; a directory URL
    ; opens as a series of names (directories with a trailing "/").  Data
    ; connections are active (PORT) unless the port or its scheme asks for
    ; passive, and fall back to passive when PORT is refused.
    ftp-protocol: make root-protocol [
        close-check: ["QUIT" ["221" "421"]]
        login: func [port /local key at line home] [
            if none? port/user [port/user: "anonymous"]
            if none? port/pass [port/pass: "tovra@localhost.localdomain"]
            port/locals: make object! [data: none dir: none home: none clean: false]
            key: conn-key port
            if at: system/words/find/only conn-cache key [
                port/sub-port: second at
                home: third at
                system/words/remove/part at 3
                port/sub-port/timeout: port/timeout
                either error? try [net-utils/confirm port reduce [join "CWD " home ["25" "200"]]] [
                    quit-sub port
                ] [
                    port/locals/home: home
                    port/locals/clean: true
                    exit
                ]
            ]
            open-proto port
            net-utils/confirm/multiline port [none ["220" "230"]]
            if not system/words/find/match net-utils/confirm port reduce [reform ["USER" port/user] ["331" "230"]] "230" [
                net-utils/confirm port reduce [reform ["PASS" port/pass] ["230" "202"]]
            ]
            attempt [net-utils/confirm port ["SYST" "2"]]
            ; The home directory, which a cached connection goes back to.
            if all [
                line: attempt [net-utils/confirm port ["PWD" "25"]]
                at: system/words/find line {"}
                home: system/words/find next at {"}
            ] [port/locals/home: system/words/copy/part next at home]
            port/locals/clean: true
        ]
        ; A connection serves the same host, port and user by the same
        ; route (directly or through the same proxy).
        conn-key: func [port /local p] [
            p: net-utils/proxy-of port
            reduce [port/host port/port-id port/user all [p p/host] all [p p/port-id] all [p p/type]]
        ]
        quit-sub: func [port] [
            attempt [net-utils/confirm port close-check]
            attempt [system/words/close port/sub-port]
            port/sub-port: none
        ]
        ; A connection that finished what it was doing (and knows its home)
        ; is kept for the next port to the same host and user.
        close: func [port /local old limit] [
            if none? port/sub-port [exit]
            either all [object? port/locals port/locals/clean port/locals/home] [
                append conn-cache reduce [conn-key port port/sub-port port/locals/home]
                port/sub-port: none
                limit: any [attempt [to-integer system/schemes/ftp/cache-size] 5]
                while [(length? conn-cache) > (3 * max 0 limit)] [
                    old: make object! [sub-port: second conn-cache]
                    attempt [system/words/insert old/sub-port "QUIT"]
                    attempt [system/words/close old/sub-port]
                    system/words/remove/part conn-cache 3
                ]
            ] [quit-sub port]
        ]
        ; Runs a step of the dialogue; a step cut short by an error leaves
        ; the connection unfit to be kept.
        step: func [port body] [
            port/locals/clean: false
            do body
            port/locals/clean: true
        ]
        ; Server paths are the URL's with its %xx escapes decoded.
        dir-of: func [port] [dehex rejoin ["/" any [port/path ""]]]
        target-of: func [port] [dehex rejoin ["/" any [port/path ""] any [port/target ""]]]
        cache-key: func [port dir] [reduce [port/host port/port-id port/user dir]]
        forget: func [] [clear dir-cache]

        ; Passive: only the port number is taken from the 227 reply.  The
        ; data connection goes to the server the commands go to, never to
        ; another host the reply may name.
        passive: func [port /local line nums host] [
            line: net-utils/confirm port ["PASV" "227"]
            nums: all [system/words/find line "(" parse/all system/words/copy/part next system/words/find line "(" any [system/words/find line ")" tail line] ","]
            if any [
                none? nums 6 <> length? nums
                error? try [nums: map-each n nums [to-integer trim n]]
                foreach n nums [if any [n < 0 n > 255] [break/return true]]
                0 = (nums/5 * 256 + nums/6)
            ] [
                return net-utils/net-error join "Invalid port or id number string: " line
            ]
            ; Through SOCKS, the data connection goes through the proxy too.
            if net-utils/socks? net-utils/proxy-of port [
                return net-utils/connect-proxy make object! [
                    host: port/host
                    port-id: nums/5 * 256 + nums/6 timeout: port/timeout proxy: port/proxy
                ] 'connect
            ]
            host: any [port/sub-port/remote-ip port/host]
            system/words/open/binary/direct make port! compose [
                scheme: 'tcp host: (form host)
                port-id: (nums/5 * 256 + nums/6) timeout: (port/timeout)
            ]
        ]
        ; Active: a port listening on the address the commands go out
        ; from, whose address goes out with PORT; the server connects once
        ; the transfer command is accepted.
        active: func [port /local l ip n ok] [
            l: make port! [scheme: 'tcp]
            l/local-ip: port/sub-port/local-ip
            l: system/words/open/binary/direct l
            ip: form any [port/sub-port/local-ip 127.0.0.1]
            replace/all ip "." ","
            n: l/port-id
            ok: not error? try [
                net-utils/confirm port reduce [rejoin ["PORT " ip "," to-integer n / 256 "," n // 256] "200"]
            ]
            either ok [l] [system/words/close l none]
        ]
        ; The data connection of an active transfer: the first caller from
        ; the server's own address, within the port's time-out.  Others are
        ; turned away.
        accept-data: func [port l /local d end left] [
            end: now/precise + to-time any [port/timeout 30]
            forever [
                left: difference end now/precise
                if any [left <= 0:00 not system/words/wait [l left]] [
                    return net-utils/net-error "Server error: ftp data connection not made"
                ]
                d: system/words/first l
                if d/remote-ip = port/sub-port/remote-ip [return d]
                system/words/close d
            ]
        ]
        ; Passive through any proxy: the server could not reach our port.
        use-passive?: func [port] [
            any [
                net-utils/proxy-of port
                true = attempt [port/passive]
                true = attempt [system/schemes/ftp/passive]
            ]
        ]
        ; Opens a data connection, sends the transfer command and answers
        ; the connected data port.
        transfer: func [port type cmd /rest at /local l d err] [
            port/locals/clean: false
            net-utils/confirm port reduce [join "TYPE " type "200"]
            l: none
            if not use-passive? port [l: active port]
            if none? l [d: passive port]
            if error? set/any 'err try [
                ; REST goes right before the command it applies to.
                if integer? at [net-utils/confirm port reduce [join "REST " at "350"]]
                net-utils/confirm port reduce [cmd ["150" "125"]]
            ] [
                if l [system/words/close l]
                if d [system/words/close d]
                return err
            ]
            if l [
                set/any 'err try [d: accept-data port l]
                system/words/close l
                if error? get/any 'err [return err]
            ]
            d
        ]
        receive: func [port type cmd /rest at /local d out chunk] [
            d: transfer/rest port type cmd at
            out: make binary! 4096
            while [chunk: system/words/copy d] [append out chunk]
            system/words/close d
            net-utils/confirm port [none ["226" "250"]]
            port/locals/clean: true
            out
        ]

        ; One entry of a listing: name (a file, "/" ended for a directory),
        ; size and date, from Unix "ls -l" or DOS style lines; a line of
        ; another form is taken as a bare name (as NLST gives).
        parse-entry: func [line /local w name dir size date m t y] [
            w: parse line none
            if empty? w [return none]
            dir: false size: none date: none
            either all [(length? w) >= 9 system/words/find "-dlbcps" first w/1 (length? w/1) >= 10] [
                dir: #"d" = first w/1
                size: attempt [to-integer w/5]
                m: index? any [system/words/find month-names lowercase system/words/copy/part w/6 3 [0]]
                either system/words/find w/8 ":" [
                    t: to-time w/8 y: now/year
                ] [t: none y: attempt [to-integer w/8]]
                date: attempt [to-date rejoin [w/7 "-" m "-" y]]
                if all [date t] [date/time: t]
                ; The name is what follows the eighth field, spaces and all.
                name: line
                loop 8 [name: system/words/find/tail trim/head name first parse name none]
                name: trim/head name
                if all [#"l" = first w/1 m: system/words/find name " -> "] [name: system/words/copy/part name m]
            ] [
                either all [(length? w) >= 4 system/words/find w/1 "-" system/words/find w/2 ":"] [
                    dir: w/3 = "<DIR>"
                    if not dir [size: attempt [to-integer w/3]]
                    name: system/words/find/tail system/words/find/tail line w/2 w/3
                    name: trim/head name
                ] [name: trim system/words/copy line]
            ]
            if system/words/find ["." ".."] name [return none]
            name: to-file name
            if dir [append name "/"]
            reduce [name size date]
        ]
        listing: func [port dir /names /local key hit text out e] [
            key: cache-key port dir
            if hit: system/words/find/only dir-cache key [return second hit]
            text: to-string receive port "A" join either names ["NLST "] ["LIST "] dir
            out: make block! 16
            foreach line parse/all replace/all text "^M" "" "^/" [
                if e: parse-entry line [append/only out e]
            ]
            insert/only insert/only dir-cache key out
            clear skip dir-cache 10   ; five listings at most
            out
        ]

        open: func [port /local new rest-at entries] [
            login port
            new: 0 <> (port/state/flags and system/standard/port-flags/open-new)
            either none? port/target [
                ; A directory: made with open/new, else listed.
                if new [
                    forget
                    step port [net-utils/confirm port reduce [join "MKD " dir-of port "25"]]
                ]
                entries: either new [make block! 0] [listing port dir-of port]
                port/locals/dir: make block! length? entries
                foreach e entries [append port/locals/dir first e]
                port/state/tail: length? port/locals/dir
                port/state/flags: port/state/flags or system/standard/port-flags/pass-thru
            ] [
                ; A read position starts the transfer that far in (REST).
                rest-at: port/state/index
                port/state/index: 0
                if rest-at > 0 [port/locals/data: rest-at]
            ]
            port/state/flags: port/state/flags or port-flags
            port
        ]
        read: func [port data /local n] [
            if not binary? port/locals/data [
                port/locals/data: receive/rest port "I" join "RETR " target-of port port/locals/data
            ]
            n: min port/state/num length? port/locals/data
            append data system/words/copy/part port/locals/data n
            system/words/remove/part port/locals/data n
            n
        ]
        write: func [port data /local d n] [
            forget
            n: port/state/num
            d: transfer port "I" join either zero? port/state/flags and system/standard/port-flags/open-append ["STOR "] ["APPE "]
                target-of port
            system/words/insert d system/words/copy/part data n
            system/words/close d
            net-utils/confirm port [none ["226" "250"]]
            port/locals/clean: true
            n
        ]
        query: func [port /local entries hit ok] [
            port/status: none
            if error? try [login port] [attempt [close port] return port]
            either none? port/target [
                if not error? try [step port [net-utils/confirm port reduce [join "CWD " dir-of port ["25" "200"]]]] [
                    port/status: 'directory
                ]
            ] [
                if entries: attempt [listing port dir-of port] [
                    foreach e entries [
                        if any [e/1 = to-file dehex port/target e/1 = join to-file dehex port/target "/"] [
                            port/status: either #"/" = last e/1 ['directory] ['file]
                            port/size: e/2
                            port/date: e/3
                            break
                        ]
                    ]
                ]
            ]
            close port
            port
        ]
        ; Directory ports: the names, found, removed (DELE, or RMD for a
        ; directory) and changed (RNFR and RNTO) in place.
        pick: func [port index] [system/words/pick port/locals/dir index]
        copy: func [port /part range /deep] [
            system/words/copy/part system/words/at port/locals/dir port/state/index + 1 port/state/num
        ]
        find: func [
            port value /part range /only /case /any /with wild /skip size /match /tail /last /reverse
            /local at
        ] [
            at: system/words/find port/locals/dir value
            either at [system/words/at system/words/head port system/words/index? at] [none]
        ]
        remove: func [port /part range /local i name] [
            forget
            loop port/state/num [
                i: port/state/index + 1
                if none? name: system/words/pick port/locals/dir i [break]
                step port [net-utils/confirm port reduce [
                    join either #"/" = last name ["RMD "] ["DELE "] join dir-of port name "250"]]
                system/words/remove at port/locals/dir i
                port/state/tail: port/state/tail - 1
            ]
            port
        ]
        change: func [port value /part range /only /dup count /local i name] [
            forget
            i: port/state/index + 1
            if none? name: system/words/pick port/locals/dir i [return port]
            step port [net-utils/confirm port reduce [
                join "RNFR " join dir-of port name "350"
                join "RNTO " either #"/" = first form value [form value] [join dir-of port value] "250"]]
            system/words/change at port/locals/dir i to-file value
            port
        ]
    ]
    net-utils/net-install 'ftp ftp-protocol 21
]

; ---- imap, nntp --------------------------------------------------------------------

net-utils/loading?: true

use [imap-protocol nntp-protocol digit read-dotted] [
    digit: charset "0123456789"

    ; Lines up to a lone "." (dot-stuffing taken off), joined with LF.
    read-dotted: func [port /local sub out line reply] [
        sub: port/sub-port
        out: make string! 1024
        reply: net-utils/reply-start port net-utils/message-max
        forever [
            line: system/words/pick sub 1
            if none? line [net-utils/net-error reform ["Server error:" port/scheme "connection failed"]]
            net-utils/reply-grow port reply line
            if line = "." [break]
            if #"." = first join line " " [system/words/remove line]
            append out line append out newline
        ]
        out
    ]

    ; A mailbox as a series of messages.  Every command is tagged; its
    ; untagged answer lines are collected, a literal {n} among them read as
    ; the n bytes that follow and kept as a block of one string.
    imap-protocol: make root-protocol [
        port-flags: system/standard/port-flags/pass-thru
        crlf-lines: true
        command: func [port text /quiet /local sub tag line lines n lit need rest reply] [
            sub: port/sub-port
            port/locals/tag: port/locals/tag + 1
            tag: join "T" port/locals/tag
            net-utils/line-check port text
            net-utils/net-log rejoin [tag " " either quiet ["..."] [text]]
            system/words/insert sub rejoin [tag " " text]
            lines: make block! 8
            rest: none
            reply: net-utils/reply-start port net-utils/message-max
            forever [
                line: any [rest system/words/pick sub 1]
                rest: none
                if none? line [net-utils/net-error "Server error: imap connection failed"]
                net-utils/reply-grow port reply line
                net-utils/net-log line
                if find/match line join tag " " [
                    if not find/match skip line 1 + length? tag "OK" [
                        net-utils/net-error reform ["Server error: imap" line]
                    ]
                    return lines
                ]
                either all [n: find/last line "{" parse/all next n [copy need some digit "}"]] [
                    append lines line
                    need: either 9 < length? need [net-utils/message-max + 1] [to-integer need]
                    ; The literal's own CR LF line ends become LF, as the
                    ; lines of other messages do; lone ones stay data.
                    lit: net-utils/read-bytes port sub reply/3 - reply/2 need
                    reply/2: reply/2 + need
                    lit: replace/all lit "^M^/" "^/"
                    ; The answer goes on after the literal, on the same line.
                    rest: system/words/pick sub 1
                    if none? rest [net-utils/net-error "Server error: imap connection failed"]
                    append/only lines reduce [lit]
                ] [
                    if line/1 = #"+" [
                        ; A continuation request the caller answers.
                        append lines line
                        return lines
                    ]
                    append lines line
                ]
            ]
        ]
        quote-text: func [s] [
            rejoin [{"} replace/all replace/all form s "\" "\\" {"} {\"} {"}]
        ]
        open: func [port /local sub lines caps line ok text mailbox n list-type] [
            open-proto port
            sub: port/sub-port
            line: system/words/pick sub 1
            if none? line [net-utils/net-error "Server error: imap connection failed"]
            if not find/match line "* OK" [net-utils/net-error reform ["Server error: imap" line]]
            port/locals: make object! [
                tag: 0 caps: none count: 0 section: none list: none
            ]
            caps: all [n: find line "[CAPABILITY " system/words/copy/part skip n 12 any [find n "]" tail n]]
            if none? caps [
                foreach line command port "CAPABILITY" [
                    if all [string? line find/match line "* CAPABILITY "] [caps: skip line 13]
                ]
            ]
            port/locals/caps: parse any [caps ""] none
            ok: false
            if all [port/user port/pass find port/locals/caps "AUTH=CRAM-MD5"] [
                ok: not error? try [
                    sub: port/sub-port
                    port/locals/tag: port/locals/tag + 1
                    n: join "T" port/locals/tag
                    system/words/insert sub join n " AUTHENTICATE CRAM-MD5"
                    line: system/words/pick sub 1
                    if not all [line find/match line "+ "] [make error! "no challenge"]
                    text: lowercase enbase/base checksum/method/key to-string debase skip line 2 'md5 port/pass 16
                    text: enbase rejoin [port/user " " text]
                    replace/all text newline ""
                    system/words/insert sub text
                    until [
                        line: system/words/pick sub 1
                        any [none? line find/match line join n " "]
                    ]
                    if not all [line find/match line join n " OK"] [make error! "refused"]
                ]
            ]
            if all [not ok port/user port/pass] [
                ok: not error? try [
                    command/quiet port reform ["LOGIN" quote-text port/user quote-text port/pass]
                ]
            ]
            if not ok [net-utils/net-error "No authentication method available"]
            ; The mailbox, then parameters after ";": TYPE=LIST or LSUB
            ; asks for a list of mailboxes, SECTION= for a part of each
            ; message (imap://host/box/;SECTION=HEADER).
            mailbox: rejoin [any [port/path ""] any [port/target ""]]
            list-type: none
            if n: find mailbox ";" [
                foreach item parse/all system/words/copy n ";/" [
                    if n: find item "=" [
                        switch lowercase system/words/copy/part item n [
                            "type" [list-type: uppercase dehex system/words/copy next n]
                            "section" [port/locals/section: dehex system/words/copy next n]
                        ]
                    ]
                ]
                mailbox: system/words/copy/part mailbox find mailbox ";"
            ]
            mailbox: dehex mailbox
            if all [not empty? mailbox #"/" = last mailbox] [system/words/remove back tail mailbox]
            if all [list-type not find ["LIST" "LSUB"] list-type] [
                net-utils/net-error reform ["Server error: imap list type" list-type "unknown"]
            ]
            either any [list-type find mailbox "*" find mailbox "%"] [
                ; A list, of the mailboxes that match the name as a pattern.
                list-type: any [list-type "LIST"]
                if empty? mailbox [mailbox: "*"]
                port/locals/list: system/words/copy []
                foreach line command port reform [list-type {""} quote-text mailbox] [
                    case [
                        block? line [append port/locals/list first line]
                        all [find/match line rejoin ["* " list-type " "] #"}" <> last line] [
                            line: trim system/words/copy skip line index? find/last line " "
                            if {"} = system/words/copy/part line 1 [line: system/words/copy/part next line back tail line]
                            append port/locals/list line
                        ]
                    ]
                ]
                port/state/tail: length? port/locals/list
            ] [
                if empty? mailbox [mailbox: "INBOX"]
                foreach line command port join "SELECT " quote-text mailbox [
                    if all [string? line parse/all line ["* " copy n some digit " EXISTS" end]] [
                        port/locals/count: to-integer n
                    ]
                ]
                port/state/tail: port/locals/count
            ]
            port/state/flags: port/state/flags or port-flags
            port
        ]
        get-message: func [port n /local item] [
            foreach item command port either port/locals/section [
                rejoin ["FETCH " n " BODY.PEEK[" port/locals/section "]"]
            ] [
                rejoin ["FETCH " n " RFC822"]
            ] [
                if block? item [return first item]
            ]
            net-utils/net-error reform ["Server error: imap no message" n]
        ]
        item: func [port i] [
            either port/locals/list [system/words/pick port/locals/list i] [get-message port i]
        ]
        pick: func [port index] [
            if any [index < 1 index > port/state/tail] [return none]
            item port index
        ]
        copy: func [port /part range /deep] [net-utils/copy-items port port/state/tail :item]
        remove: func [port /part range /local i n] [
            if port/locals/list [net-utils/net-error "Server error: imap a mailbox list cannot be changed"]
            i: port/state/index + 1
            n: min port/state/num port/state/tail - port/state/index
            if n > 0 [
                command port rejoin ["STORE " i ":" i + n - 1 " +FLAGS (\Deleted)"]
                command port "EXPUNGE"
                port/state/tail: port/state/tail - n
            ]
            port
        ]
        close: func [port /local line reply] [
            if port/sub-port [
                ; The answer to LOGOUT is held to the size and time of any
                ; reply: a server that goes on talking cannot hold the close.
                attempt [
                    system/words/insert port/sub-port "Q1 LOGOUT"
                    reply: net-utils/reply-start port net-utils/reply-max
                    until [
                        line: system/words/pick port/sub-port 1
                        if line [net-utils/reply-grow/timed port reply line]
                        any [none? line find/match line "Q1 "]
                    ]
                ]
                attempt [system/words/close port/sub-port]
                port/sub-port: none
            ]
        ]
    ]

    ; A server's groups (nntp://host/) or one group as a series of
    ; articles (nntp://host/group); insert posts an article.
    nntp-protocol: make root-protocol [
        port-flags: system/standard/port-flags/pass-thru
        crlf-lines: true
        close-check: ["QUIT" "205"]
        open: func [port /local sub line group n top reply] [
            open-proto port
            sub: port/sub-port
            net-utils/confirm port [none ["200" "201"]]
            ; Some servers want MODE READER before they serve articles; the
            ; others may refuse it, which does no harm.
            system/words/insert sub "MODE READER"
            if none? system/words/pick sub 1 [net-utils/net-error "Server error: nntp connection failed"]
            if port/user [
                line: net-utils/confirm port reduce [join "AUTHINFO USER " port/user ["381" "281"]]
                if find/match line "381" [
                    if none? port/pass [net-utils/net-error "Password required"]
                    net-utils/confirm port reduce [join "AUTHINFO PASS " port/pass "281"]
                ]
            ]
            port/locals: make object! [help: none groups: none numbers: none]
            net-utils/confirm port ["HELP" "100"]
            port/locals/help: read-dotted port
            group: rejoin [any [port/path ""] any [port/target ""]]
            if all [not empty? group #"/" = last group] [remove back tail group]
            either empty? group [
                net-utils/confirm port ["LIST" "215"]
                port/locals/groups: system/words/copy []
                foreach line parse/all read-dotted port "^/" [
                    if not empty? line [append port/locals/groups first parse line none]
                ]
                port/state/tail: length? port/locals/groups
            ] [
                line: net-utils/confirm port reduce [join "GROUP " group "211"]
                port/locals/numbers: system/words/copy []
                either not error? try [net-utils/confirm port ["LISTGROUP" "211"]] [
                    foreach line parse/all read-dotted port "^/" [
                        if not empty? line [append port/locals/numbers to-integer line]
                    ]
                ] [
                    ; Without LISTGROUP the articles are walked with STAT and
                    ; NEXT, none past the last one GROUP named and the replies
                    ; within the size bound of a message: a server that goes on
                    ; answering cannot make the walk endless.
                    line: parse line none
                    if "0" <> line/2 [
                        top: attempt [to-integer line/4]
                        if not top [
                            net-utils/net-error reform ["Server error: nntp GROUP reply without article numbers:" form line]
                        ]
                        reply: net-utils/reply-start port net-utils/message-max
                        line: net-utils/confirm port reduce [join "STAT " line/3 "223"]
                        forever [
                            net-utils/reply-grow port reply line
                            n: attempt [to-integer second parse line none]
                            if any [
                                not integer? n
                                n > top
                                all [not empty? port/locals/numbers n <= last port/locals/numbers]
                            ] [break]
                            append port/locals/numbers n
                            system/words/insert sub "NEXT"
                            line: system/words/pick sub 1
                            if not all [line find/match line "223"] [break]
                        ]
                    ]
                ]
                port/state/tail: length? port/locals/numbers
            ]
            port/state/flags: port/state/flags or port-flags
            port
        ]
        item: func [port i] [
            either port/locals/groups [system/words/pick port/locals/groups i] [
                net-utils/confirm port reduce [join "ARTICLE " system/words/pick port/locals/numbers i "220"]
                read-dotted port
            ]
        ]
        pick: func [port index] [
            if any [index < 1 index > port/state/tail] [return none]
            item port index
        ]
        copy: func [port /part range /deep] [net-utils/copy-items port port/state/tail :item]
        insert: func [port data /part range /only /dup count] [
            if not string? data [net-utils/net-error "NNTP: an article is a string"]
            net-utils/confirm port ["POST" "340"]
            net-utils/send-data port/sub-port data
            net-utils/confirm port ["." "240"]
            port
        ]
    ]

    net-utils/net-install 'imap imap-protocol 143
    net-utils/net-install 'nntp nntp-protocol 119
]

net-utils/loading?: false

send: func [
    "Sends a message to an address (or block of addresses)."
    address [email! block!] message /only /header header-obj [object!]
    /attach files [file! block!] /subject subj /show
    /local hdr from addrs text boundary parts data name body smtp who
] [
    text: either string? message [copy message] [mold message]
    hdr: either header [make header-obj []] [
        make system/standard/email [
            Subject: copy/part any [first parse/all text "^/" ""] 50
        ]
    ]
    if subject [hdr/Subject: form subj]
    if none? hdr/From [
        if none? system/user/email [return net-utils/net-error "Email header not set: no from address"]
        hdr/From: either all [string? system/user/name not empty? system/user/name] [
            rejoin [system/user/name " <" system/user/email ">"]
        ] [system/user/email]
    ]
    if none? hdr/Date [hdr/Date: net-utils/to-idate now]
    from: either email? hdr/From [hdr/From] [
        any [all [who: find hdr/From "<" to-email copy/part next who find who ">"] to-email hdr/From]
    ]
    if attach [
        boundary: rejoin ["--__TOVRA--" system/product "--" system/version "--"
            checksum form now/precise "__"]
        hdr/MIME-Version: "1.0"
        hdr/Content-Type: rejoin ["multipart/mixed; boundary=" mold boundary]
        body: rejoin ["This is a multi-part message in MIME format." newline newline
            "--" boundary newline "Content-Type: text/plain" newline newline text newline]
        if not block? files [files: reduce [files]]
        parts: copy []
        foreach f files [
            either file? f [repend parts [f none]] [
                either block? f [repend parts [f/1 f/2]] [repend parts [f none]]
            ]
        ]
        foreach [name data] parts [
            if none? data [data: read/binary name]
            if not any [string? data binary? data] [data: mold data]
            data: enbase to-binary data
            replace/all data newline ""
            name: second split-path to-file name
            append body rejoin ["--" boundary newline
                "Content-Type: application/octet-stream; name=" mold form name newline
                "Content-Transfer-Encoding: base64" newline
                "Content-Disposition: attachment; filename=" mold form name newline newline]
            while [not empty? data] [
                append body copy/part data 72 append body newline
                data: skip data 72
            ]
        ]
        append body rejoin ["--" boundary "--" newline]
        text: body
    ]
    addrs: either block? address [address] [reduce [address]]
    net-utils/header-check hdr
    smtp: open esmtp://
    either only [
        addrs: collect [foreach a addrs [if email? a [keep a]]]
        hdr/To: rejoin collect [foreach a addrs [keep form a keep ", "]]
        clear skip tail hdr/To -2
        insert smtp reduce [from addrs rejoin [net-utils/export hdr newline text]]
    ] [
        foreach a addrs [
            if email? a [
                hdr/To: either show [
                    who: rejoin collect [foreach b addrs [keep form b keep ", "]]
                    clear skip tail who -2
                    who
                ] [a]
                insert smtp reduce [from reduce [a] rejoin [net-utils/export hdr newline text]]
            ]
        ]
    ]
    close smtp
]

net-utils/loading?: false
