; The imap and nntp handlers.

net-utils/loading?: true

use [imap-protocol nntp-protocol digit] [
    digit: charset "0123456789"

    ; A mailbox as a series of messages.  Every command is tagged; its
    ; untagged answer lines are collected, a literal {n} among them read as
    ; the n bytes that follow and kept as a block of one string.
    imap-protocol: make root-protocol [
        port-flags: system/standard/port-flags/pass-thru
        crlf-lines: true
        ; Sends a command and answers its reply (see answer).
        command: func [port text /quiet /data /refusal /local tag] [
            port/locals/tag: port/locals/tag + 1
            tag: join "T" port/locals/tag
            net-utils/line-check port text
            net-utils/net-log rejoin [tag " " either quiet ["..."] [text]]
            system/words/insert port/sub-port rejoin [tag " " text]
            answer port found? data found? refusal
        ]
        ; The reply to the last command sent: its untagged lines, up to the
        ; tagged one, or up to and with a continuation request ("+") the
        ; caller answers.  A tagged answer other than OK is an error, or
        ; with refusal none.  A command that expects no data is held to a
        ; reply of reply-max bytes and reply-lines lines within the port's
        ; time-out; one whose reply carries messages or a listing (data) to
        ; message-max bytes and data-lines lines within data-slack time-outs.
        answer: func [port data [logic!] refusal [logic!] /local sub tag line lines n lit need rest reply] [
            sub: port/sub-port
            tag: join "T" port/locals/tag
            lines: make block! 8
            rest: none
            reply: either data [
                net-utils/reply-start/lines/slack port net-utils/message-max net-utils/data-lines net-utils/data-slack
            ] [net-utils/reply-start/lines port net-utils/reply-max net-utils/reply-lines]
            forever [
                line: any [rest system/words/pick sub 1]
                rest: none
                if none? line [net-utils/net-error "Server error: imap connection failed"]
                net-utils/reply-grow/timed port reply line
                net-utils/net-log line
                if find/match line join tag " " [
                    if not find/match skip line 1 + length? tag "OK" [
                        if refusal [return none]
                        net-utils/net-error reform ["Server error: imap" line]
                    ]
                    return lines
                ]
                either all [n: find/last line "{" parse/all next n [copy need some digit "}"]] [
                    append lines line
                    need: either 9 < length? need [net-utils/message-max + 1] [to-integer need]
                    ; The literal's own CR LF line ends become LF, as the
                    ; lines of other messages do; lone ones stay data.
                    lit: net-utils/read-bytes/until port sub reply/3 - reply/2 need reply/1
                    reply/2: reply/2 + need
                    lit: net-utils/lf-lines lit
                    ; The answer goes on after the literal, on the same line.
                    rest: system/words/pick sub 1
                    if none? rest [net-utils/net-error "Server error: imap connection failed"]
                    append/only lines reduce [lit]
                ] [
                    append lines line
                    ; A continuation request the caller answers.
                    if line/1 = #"+" [return lines]
                ]
            ]
        ]
        ; Whether a reply stopped at a continuation request.
        continued?: func [lines] [all [lines not empty? lines string? last lines find/match last lines "+"]]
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
            ; A method the server refuses is followed by the next; a reply
            ; past its bounds ends the open.
            ok: false
            if all [port/user port/pass find port/locals/caps "AUTH=CRAM-MD5"] [
                lines: command/refusal port "AUTHENTICATE CRAM-MD5"
                if continued? lines [
                    text: attempt [to-string debase skip last lines 2]
                    either text [
                        text: lowercase enbase/base checksum/method/key text 'md5 port/pass 16
                        text: enbase rejoin [port/user " " text]
                        replace/all text newline ""
                        system/words/insert sub text
                    ] [system/words/insert sub "*"]
                    lines: answer port false true
                    ; A second challenge is not one this method has: cancelled.
                    if continued? lines [
                        system/words/insert sub "*"
                        lines: answer port false true
                        if continued? lines [net-utils/net-error "Server error: imap AUTHENTICATE not ended"]
                        lines: none
                    ]
                    ok: not none? lines
                ]
            ]
            if all [not ok port/user port/pass] [
                lines: command/quiet/refusal port reform ["LOGIN" quote-text port/user quote-text port/pass]
                ok: all [lines not continued? lines]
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
                foreach line command/data port reform [list-type {""} quote-text mailbox] [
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
            foreach item command/data port either port/locals/section [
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
                ; Both answer a line for each message.
                command/data port rejoin ["STORE " i ":" i + n - 1 " +FLAGS (\Deleted)"]
                command/data port "EXPUNGE"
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
                    reply: net-utils/reply-start/lines port net-utils/reply-max net-utils/reply-lines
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
        ; The most articles one open takes, however many a server claims.
        max-articles: 100000
        too-many: does [
            net-utils/net-error reform ["Server error: nntp more than" max-articles "articles in the group"]
        ]
        ; The article numbers of a LISTGROUP answer, taken as they come
        ; (the list is never held as text).  The lines of numbers already in
        ; the sub-port's buffer are converted together where they lie, not
        ; made into a string each; a line that is anything else is left to
        ; be taken on its own, and refused there (after a run that does not
        ; convert, every line is).
        read-numbers: func [port /local sub out line reply buf mark n nums fast] [
            sub: port/sub-port
            fast: true
            out: system/words/copy []
            reply: net-utils/reply-start/slack port net-utils/message-max net-utils/data-slack
            forever [
                line: system/words/pick sub 1
                if none? line [net-utils/net-error reform ["Server error:" port/scheme "connection failed"]]
                net-utils/reply-grow/timed port reply line
                if line = "." [break]
                if not empty? line [
                    if (length? out) >= max-articles [too-many]
                    if not all [parse/all line [some digit] line: attempt [to-integer line]] [
                        net-utils/net-error reform ["Server error: nntp LISTGROUP line is no article number:" mold line]
                    ]
                    append out line
                ]
                buf: sub/state/inBuffer
                if all [fast string? buf parse/all buf [any [some digit "^M^/"] mark: to end]] [
                    n: offset? buf mark
                    if n > 0 [fast: all [nums: attempt [to-block system/words/copy/part buf n] parse nums [any integer!]]]
                    if all [n > 0 fast] [
                        reply/2: reply/2 + n
                        if reply/2 > reply/3 [net-utils/net-error reform ["Server error:" port/scheme "reply too long"]]
                        if (length? out) + (length? nums) > max-articles [too-many]
                        append out nums
                        sub/state/inBuffer: skip buf n
                    ]
                ]
            ]
            out
        ]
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
            port/locals/help: net-utils/read-dotted port
            group: rejoin [any [port/path ""] any [port/target ""]]
            if all [not empty? group #"/" = last group] [remove back tail group]
            either empty? group [
                net-utils/confirm port ["LIST" "215"]
                port/locals/groups: system/words/copy []
                foreach line parse/all net-utils/read-dotted port "^/" [
                    if not empty? line [append port/locals/groups first parse line none]
                ]
                port/state/tail: length? port/locals/groups
            ] [
                line: net-utils/confirm port reduce [join "GROUP " group "211"]
                port/locals/numbers: system/words/copy []
                either not error? try [net-utils/confirm port ["LISTGROUP" "211"]] [
                    port/locals/numbers: read-numbers port
                ] [
                    ; Without LISTGROUP the articles are walked with STAT and
                    ; NEXT, none past the last one GROUP named, no more than
                    ; max-articles of them and the replies within the size
                    ; bound of a message: a server that goes on answering
                    ; cannot make the walk long.
                    line: parse line none
                    if "0" <> line/2 [
                        top: attempt [to-integer line/4]
                        if not top [
                            net-utils/net-error reform ["Server error: nntp GROUP reply without article numbers:" form line]
                        ]
                        reply: net-utils/reply-start/slack port net-utils/message-max net-utils/data-slack
                        line: net-utils/confirm port reduce [join "STAT " line/3 "223"]
                        forever [
                            net-utils/reply-grow/timed port reply line
                            n: attempt [to-integer second parse line none]
                            if any [
                                not integer? n
                                n > top
                                all [not empty? port/locals/numbers n <= last port/locals/numbers]
                            ] [break]
                            if (length? port/locals/numbers) >= max-articles [too-many]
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
                net-utils/read-dotted port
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
