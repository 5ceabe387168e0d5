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
;
; The component is a file per protocol (a file per block where handlers
; share one), joined in the order cmake/boot.cmake lists them.  This first
; file holds what they all build on: net-utils and root-protocol.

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

    ; One reply of many lines, counted as it comes: [deadline bytes max
    ; lines most-lines].  A reply larger than its bound in bytes (or, with
    ; /lines, in lines), or (with /timed) one that takes longer than the
    ; port's time-out from its start (times, with /slack), is an error,
    ; however steadily the peer keeps talking.
    reply-start: func [port max [integer!] /lines most [integer!] /slack times [integer!]] [
        reduce [
            now/precise + multiply to-time any [attempt [to-integer port/timeout] 30] any [times 1]
            0 max 0 most
        ]
    ]
    reply-grow: func [port reply [block!] line [string!] /timed] [
        reply/2: reply/2 + 2 + length? line
        reply/4: reply/4 + 1
        if any [reply/2 > reply/3 all [reply/5 reply/4 > reply/5]] [
            net-error reform ["Server error:" port/scheme "reply too long"]
        ]
        if all [timed now/precise > reply/1] [make error! [access timeout]]
    ]
    ; The lines of one reply to a command that expects no data, and of one
    ; that carries messages or a listing; the time-outs the latter may
    ; take in all.
    reply-lines: 1000
    data-lines: 100000
    data-slack: 10

    ; The text with each CR LF made one LF (a lone CR stays), in one pass:
    ; replace/all would move the rest of the text at every line end.
    lf-lines: func [text [string!] /local out at cr] [
        if not find text "^M^/" [return text]
        out: make string! length? text
        at: text
        while [cr: find at "^M^/"] [
            append append out copy/part at cr newline
            at: skip cr 2
        ]
        append out at
    ]

    ; A user error with the text; returning it raises it in the caller.
    net-error: func [text [string!]] [make error! text]

    ; A dot-terminated answer (a message, an article, a listing): its lines
    ; up to a lone "." (dot-stuffing taken off), joined with LF, held to
    ; message-max bytes within data-slack time-outs in all.
    read-dotted: func [port /local sub out line reply] [
        sub: port/sub-port
        out: make string! 1024
        reply: reply-start/slack port message-max data-slack
        forever [
            line: pick sub 1
            if none? line [net-error reform ["Server error:" port/scheme "connection failed"]]
            reply-grow/timed port reply line
            if line = "." [break]
            if #"." = first join line " " [remove line]
            append out line append out newline
        ]
        out
    ]

    ; Every header field name a peer sends becomes a word; the words of
    ; names no longer in use are given back, so only one head's fields are
    ; bounded: a head may hold max-fields fields.
    max-fields: 1000
    field-word: func [name [string!]] [to-word name]
    ; The most bytes one head may take, an HTTP answer's or a mail's.
    max-head: 1048576
    ; Where a head ends: at its first empty line, LF or CR LF ended.
    head-end: func [text /local a b] [
        a: find text "^/^/"
        b: find text "^M^/^M^/"
        either all [a b] [either (index? a) < (index? b) [a] [b]] [any [a b]]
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

    ; Exactly n bytes of the sub-port as text, however its lines end; with
    ; /until, all of them before the deadline.
    read-bytes: func [port sub room n /until deadline /local buf] [
        if n > room [net-error reform ["Server error:" port/scheme "reply too long"]]
        buf: make binary! min n 65536
        while [n > length? buf] [
            if all [until now/precise > deadline] [make error! [access timeout]]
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
    /local fields name val text body blk i name-char count
] [
    name-char: charset [#"a" - #"z" #"A" - #"Z" #"0" - #"9" "-_."]
    text: to-string data
    fields: copy []
    body: none
    count: 0
    if i: net-utils/head-end text [
        body: copy skip i either #"^M" = first i [4] [2]
        text: copy/part text i
    ]
    ; A lone CR stays in its value, where a caller can see and refuse it.
    text: net-utils/lf-lines text
    ; val is the value the field's continuation lines extend, in place: a
    ; field folded over many lines costs no more than as many fields.
    val: none
    foreach line parse/all text "^/" [
        case [
            all [val not empty? line find " ^-" first line] [
                append append val " " trim line
            ]
            all [i: find line ":" parse/all copy/part line i [some name-char]] [
                count: count + 1
                if count > net-utils/max-fields [
                    net-utils/net-error reform ["Header has too many fields (more than"
                        join net-utils/max-fields ")"]
                ]
                name: net-utils/field-word copy/part line i
                val: trim copy next i
                case [
                    ; A field named self would replace the object itself.
                    name = 'self [val: copy ""]
                    blk: find/tail fields name [
                        either block? first blk [append first blk val] [change/only blk reduce [first blk val]]
                    ]
                    true [repend fields [name val]]
                ]
            ]
            true [val: none]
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
