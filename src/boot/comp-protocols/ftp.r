; The ftp handler, with its caches of command connections and listings.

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
        ; With /most, a transfer past max bytes is an error (the connection,
        ; left mid-transfer, is not kept).
        receive: func [port type cmd /rest at /most max /local d out chunk] [
            d: transfer/rest port type cmd at
            out: make binary! 4096
            ; A copy of the data port reads on to its end: with a bound, no
            ; more than one byte past it is asked for.
            while [chunk: either most [system/words/copy/part d max + 1 - length? out] [system/words/copy d]] [
                append out chunk
                if all [most max < length? out] [
                    system/words/close d
                    net-utils/net-error reform ["Server error: ftp listing longer than" max "bytes"]
                ]
            ]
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
            ; An entry is one name in this folder: a name that reaches into
            ; another one, or out of this one, is none.
            if any [
                empty? name
                name = "."
                system/words/find/match name ".."
                system/words/find name "/"
                system/words/find name "\"
            ] [return none]
            name: to-file name
            if dir [append name "/"]
            reduce [name size date]
        ]
        ; A listing is held to max-listing bytes and max-entries entries,
        ; and taken a line at a time, so a server that lists without end
        ; cannot fill memory.
        max-listing: 16777216
        max-entries: 100000
        listing: func [port dir /names /local key hit text out e at nl] [
            key: cache-key port dir
            if hit: system/words/find/only dir-cache key [return second hit]
            text: to-string receive/most port "A" join either names ["NLST "] ["LIST "] dir max-listing
            out: make block! 16
            at: text
            while [not tail? at] [
                nl: any [system/words/find at "^/" tail at]
                if e: parse-entry trim/with system/words/copy/part at nl "^M" [
                    if max-entries <= length? out [
                        net-utils/net-error reform ["Server error: ftp listing of more than" max-entries "entries"]
                    ]
                    append/only out e
                ]
                at: either tail? nl [nl] [next nl]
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
