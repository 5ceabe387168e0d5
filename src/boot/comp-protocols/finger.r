; finger, whois and daytime: whois and daytime are finger asking another
; question, so the three share one block.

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
