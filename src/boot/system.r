; The system object: section 3 of the core boot block.
;
; Evaluated once, bound to the global context, before the base code exists,
; so only `make object!` is used here (no `context`, no `func`).  Native code
; reads several of these objects by field position (system/standard by
; number, the error catalogue by category and id position), so the order of
; fields is part of the interface: add new fields at the end only.

system: make object! [
    version: 0.0.0              ; boot sets the real version tuple
    build: 1                    ; start-up code: the build date
    product: none               ; boot: the edition's product word
    core: 0.0.0                 ; start-up code: version with its fourth part cleared
    components: []              ; Name, header, returned block per loaded component
    words: none                 ; boot: the global context as an object

    license: {Tovra is provided as is, without warranty of any kind.
You may use it to run your own scripts and the scripts of others, and you
may redistribute it unchanged.  The authors are not liable for any damage
or loss caused by its use.}

    options: make object! [
        home: script: path: boot: args: do-arg: link-url: server:
        quiet: trace: help: install: none
        boot-flags: 0
        boot-version: none
        binary-base: 16
        cgi: make object! [
            server-software: server-name: gateway-interface: server-protocol:
            server-port: request-method: path-info: path-translated:
            script-name: query-string: remote-host: remote-addr: auth-type:
            remote-user: remote-ident: Content-Type: content-length: none
            other-headers: []
        ]
        browser-type: 0
    ]

    user: make object! [
        name: email: home: words: none
    ]

    script: make object! [
        title: header: parent: path: args: words: none
    ]

    console: make object! [
        history: none
        keys: none
        prompt: ">> "
        result: "== "
        escape: "(escape)"
        busy: "|/-\"
        tab-size: 4
        break: true
        lookup: none
    ]

    ports: make object! [
        input: output: echo: system: none
        serial: [com1 com2]
        wait-list: []
    ]

    network: make object! [
        host: ""
        host-address: 0.0.0.0
    ]

    schemes: make object! []

    ; The error catalogue.  An error code is category base + id position:
    ; code c is category slot c / 100 + 1 of this object and id key
    ; c // 100 + 3 of that category (after self, code and type).  The build
    ; generates the C++ error numbers from this list, so ids are added at
    ; the end of their category only.
    error: make object! [
        "Error catalogue: the order must match the numbering the native code uses."

        throw: make object! [
            code: 0
            type: "Throw Error"
            no-loop: ["Nothing to break"]
            no-function: ["Return or exit not in function"]
            no-catch: ["No catch for throw:" :arg1]
        ]

        note: make object! [
            code: 100
            type: "Note"
            no-load: ["Cannot load: " :arg1]
            exited: ["Exit occurred"]
        ]

        syntax: make object! [
            code: 200
            type: "Syntax Error"
            invalid: ["Invalid" :arg1 "--" :arg2]
            missing: ["Missing" :arg2 "at" :arg1]
            header: "Script is missing a Tovra header"
        ]

        script: make object! [
            code: 300
            type: "Script Error"
            no-value: [:arg1 "has no value"]
            need-value: [:arg1 "needs a value"]
            no-arg: [:arg1 "is missing its" :arg2 "argument"]
            expect-arg: [:arg1 "expected" :arg2 "argument of type:" :arg3]
            expect-set: ["Expected one of:" :arg1 "- not:" :arg2]
            invalid-arg: ["Invalid argument:" :arg1]
            invalid-op: ["Invalid operator:" :arg1]
            no-op-arg: "Operator is missing an argument"
            no-return: "Block did not return a value"
            not-defined: [:arg1 "word has no context"]
            no-refine: [:arg1 "has no refinement called" :arg2]
            invalid-path: ["Invalid path value:" :arg1]
            cannot-use: ["Cannot use" :arg1 "on" :arg2 "value"]
            already-used: ["Alias word is already in use:" :arg1]
            out-of-range: ["Value out of range:" :arg1]
            past-end: "Out of range or past end"
            no-memory: "Not enough memory"
            block-lines: "Expected block of lines"
            invalid-part: ["Invalid /part count:" :arg1]
            wrong-denom: [:arg1 "not same denomination as" :arg2]
            else-gone: "else is obsolete. Use the EITHER function"
            bad-press: ["Invalid compressed data - problem:" :arg1]
            bad-prompt: ["Error executing prompt block"]
            bad-port-action: ["Cannot use" :arg1 "on this type port"]
            needs: ["This script needs" :arg1 :arg2 "or better to run correctly"]
            locked-word: ["Word" :arg1 "is protected, cannot modify"]
            too-many-refines: ["Too many refinements"]
            dup-vars: ["Duplicate function value:" :arg1]
            feature-na: ["Feature not available in this Tovra"]
            bad-bad: [:arg1 "error:" :arg2]
            limit-hit: ["Internal limit reached:" :arg1]
            call-fail: ["External process failed:" :arg1]
            face-error: ["Invalid graphics face object"]
            face-reused: ["Face object reused (in more than one pane):" :arg1]
            bad-refine: ["Incompatible refinement:" :arg1]
            permission: ["Permission or capability denied:" :arg1]
        ]

        math: make object! [
            code: 400
            type: "Math Error"
            zero-divide: "Attempt to divide by zero"
            overflow: "Math or number overflow"
            positive: "Positive number required"
        ]

        access: make object! [
            code: 500
            type: "Access Error"
            cannot-open: ["Cannot open" :arg1]
            not-open: [:arg1 :arg2 "not open"]
            already-open: ["Port" :arg1 "already open"]
            already-closed: ["Port" :arg1 "already closed"]
            read-error: ["Reading from port" :arg1]
            invalid-spec: ["Invalid port spec:" :arg1]
            socket-open: ["Error opening socket" :arg1]
            no-connect: ["Cannot connect to" :arg1]
            no-delete: ["Cannot delete" :arg1]
            no-rename: ["Cannot rename" :arg1]
            no-make-dir: ["Cannot make directory" :arg1]
            protocol: ["Protocol error" :arg1]
            timeout: "Network timeout"
            new-level: ["Attempt to change security level to" :arg1]
            security: "Tovra - Security Violation"
            invalid-path: ["Bad file path:" :arg1]
            bad-image: ["Bad image data"]
            would-block: ["Operation on port" :arg1 "would block"]
            serial-timeout: "Serial port timeout"
            write-error: ["Writing to port" :arg1]
            not-open-lib: ["Required library not open"]
        ]

        command: make object! [
            code: 600
            type: "Command Error"
            fmt-too-short: "Format string is too short"
            fmt-no-struct-size: ["Missing size spec for struct at arg#" :arg1]
            fmt-no-struct-align: ["Missing align spec for struct at arg#" :arg1]
            fmt-bad-word: ["Bad word in format string at arg#" :arg1]
            fmt-type-mismatch: ["Type mismatch in format string at arg#" :arg1]
            fmt-size-mismatch: ["Size mismatch in format string at arg#" :arg1]
            dll-arg-count: "Number of arguments exceeds 25"
            empty-command: "Command is empty"
            db-not-open: "Database is not open"
            db-too-many: "Too many open databases"
            cant-free: ["Cannot free" :arg1]
            nothing-to-free: "Nothing to free"
            ssl-error: ["SSL Error: " :arg1]
        ]

        resv700: none           ; keeps category 7 free

        user: make object! [
            code: 800
            type: "User Error"
            message: [arg1]
        ]

        internal: make object! [
            code: 900
            type: "Internal Error"
            bad-path: ["Bad path:" arg1]
            not-here: [arg1 "not supported on your system"]
            stack-overflow: ["Stack overflow"]
            globals-full: ["No more global variable space"]
            bad-internal: ["Invalid use of internal function"]
        ]
    ]

    ; Templates.  Native code finds these by position (1 script, 2 port,
    ; 3 port-flags, 4 email, 5 face, 6 sound, 7 error, 8 port-state,
    ; 9 compress, 10 checksum, 11 net-interface, ...).
    standard: make object! [
        script: make object! [
            Title: "Untitled"
            Date: Name: Version: File: Home: Author: Owner: Rights: Needs:
            Tabs: Usage: Purpose: Comment: History: Language: Type: Content:
            none
        ]

        port: make object! [
            scheme: host: port-id: user: pass: target: path: proxy: access:
            allow: buffer-size: limit: handler: status: size: date: url:
            sub-port: locals: state: timeout: local-ip: local-service:
            remote-service: last-remote-service: direction: key: strength:
            algorithm: block-chaining: init-vector: padding: async-modes:
            remote-ip: local-port: remote-port: backlog: device: speed:
            data-bits: parity: stop-bits: none
            rts-cts: true
            user-data: awake: none
        ]

        port-flags: make object! [
            direct: pass-thru: open-append: open-new: none
        ]

        email: make object! [
            To: CC: BCC: From: Reply-To: Date: Subject: Return-Path:
            Organization: Message-Id: Comment: X-TOVRA: MIME-Version:
            Content-Type: Content: none
        ]

        face: make object! []
        sound: make object! []

        error: make object! [
            code: 0
            type: id: arg1: arg2: arg3: near: where: none
        ]

        port-state: make object! [
            flags: misc: tail: num: with: custom: index: func: fpos:
            inBuffer: outBuffer: none
        ]

        compress: make object! [
            do-compress: state: outbuf: inbuf: algorithm: length: none
        ]

        checksum: make object! [
            state: inbuf: algorithm: none
        ]

        net-interface: make object! [
            name: addr: netmask: broadcast: dest-addr: flags: none
        ]

        shell: make object! [
            id: exit-code: none
        ]

        crypt: make object! [
            encrypt: keystate: blockbuf: algorithm: keystatesize: blocksize:
            inbuf: init-vector: block-chaining: padding: none
        ]

        crypt-dh: make object! [
            priv-key: pub-key: g: p: mont-ri: mont-rr: mont-n: mont-ni:
            mont-n0: mont-flags: none
        ]

        crypt-dsa: make object! [
            priv-key: pub-key: p: q: g: kinv: r: mont-ri: mont-rr: mont-n:
            mont-ni: mont-n0: mont-flags: none
        ]

        crypt-dsa-sig: make object! [
            r: s: none
        ]

        crypt-rsa: make object! [
            n: e: d: p: q: dmp1: dmq1: iqmp:
            n-mont-ri: n-mont-rr: n-mont-n: n-mont-ni: n-mont-n0: n-mont-flags:
            p-mont-ri: p-mont-rr: p-mont-n: p-mont-ni: p-mont-n0: p-mont-flags:
            q-mont-ri: q-mont-rr: q-mont-n: q-mont-ni: q-mont-n0: q-mont-flags:
            none
        ]
    ]

    view: none
    stats: none

    locale: make object! [
        months: [
            "January" "February" "March" "April" "May" "June" "July"
            "August" "September" "October" "November" "December"
        ]
        days: [
            "Monday" "Tuesday" "Wednesday" "Thursday" "Friday" "Saturday"
            "Sunday"
        ]
    ]
]
