; Mail: the smtp, esmtp and pop handlers (sharing the local host name
; they greet with), then set-net and import-email.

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
        get-message: func [port n] [
            net-utils/confirm port reduce [reform ["RETR" system/words/pick port/locals/numbers n] "+OK"]
            net-utils/read-dotted port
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
    /local msg addresses address-of at
] [
    ; The addresses of a field.  Elements end at a comma or semicolon, and
    ; a group's name at its colon (its addresses are the elements that
    ; follow); an element's address is the text in angle brackets, else
    ; its first word that is not a quoted name.  Comments in parentheses
    ; (nested ones too) are skipped, and quoted text is taken whole, so no
    ; separator inside it counts.  An element with none gives nothing.
    address-of: func [words angle] [
        if angle [return angle]
        foreach w words [if not parse/all w [{"} thru {"} end] [return w]]
        none
    ]
    addresses: func [v /local out words word angle in-angle depth quoted esc end-word take a] [
        if none? v [return none]
        if block? v [v: rejoin collect [foreach x v [keep x keep ", "]]]
        out: copy []
        words: copy [] word: copy "" angle: none
        in-angle: quoted: esc: false depth: 0
        end-word: does [if not empty? word [append words word word: copy ""]]
        take: does [
            end-word
            if all [a: address-of words angle not empty? a: trim a] [append out to-email a]
            words: copy [] angle: none in-angle: false
        ]
        foreach c form v [
            case [
                depth > 0 [
                    case [
                        esc [esc: false]
                        c = #"\" [esc: true]
                        c = #"(" [depth: depth + 1]
                        c = #")" [depth: depth - 1]
                    ]
                ]
                quoted [
                    append word c
                    case [esc [esc: false] c = #"\" [esc: true] c = #"^"" [quoted: false]]
                ]
                in-angle [
                    case [
                        c = #">" [in-angle: false]
                        find ",;" c [take]
                        true [append angle c]
                    ]
                ]
                find ",;" c [take]
                c = #"(" [end-word depth: 1]
                c = #"<" [end-word angle: copy "" in-angle: true]
                c = #"^"" [append word c quoted: true]
                c = #":" [words: copy [] word: copy ""]
                find " ^-^/^M" c [end-word]
                true [append word c]
            ]
        ]
        take
        out
    ]
    ; A mail head is held to the bound of an HTTP head, which a reader
    ; looping over a mailbox can rely on whatever a sender wrote.
    at: any [net-utils/head-end data tail data]
    if (index? at) - (index? data) > net-utils/max-head [
        net-utils/net-error reform ["Mail head longer than" net-utils/max-head "bytes"]
    ]
    msg: parse-header any [parent system/standard/email] data
    msg/Date: parse-header-date msg/Date
    msg/From: addresses msg/From
    msg/To: addresses msg/To
    msg/Reply-To: addresses msg/Reply-To
    if multiple [msg/CC: addresses msg/CC msg/BCC: addresses msg/BCC]
    msg
]
