Tovra [
    Title: "Encapsulation"
    Name: encap
    Version: 1.6.0
    Date: 13-Dec-2026
]

encapsulate: native [
    "Writes a stand-alone executable: the carried stub and the script."
    src [string!] "The script text, taken whole"
    dst [file!] "The executable to write"
    parm [block!] "The script's Encap parameters"
]

; Every way the packager stops short of a finished executable ends here,
; and the caller sees a failure.  Only a terminal is asked to press enter:
; a pipe or a file would keep a build script waiting for nothing.
halt: func ["Waits for the enter key at a terminal, then quits as failed."] [
    if terminal? [attempt [ask "^/Press enter to quit."]]
    quit/return 1
]

; The preprocessor: directives written as issues expand into the script,
; so several files, data and images become one script.  Evaluated afresh
; on every run.
ptovra: [
    system/options/binary-base: 64
    verbose: false
    size: 0
    where: "encap"
    incl-count: 0

    abort: func [msg] [
        print rejoin ["***ERROR (" where "): " reform msg]
        halt
    ]

    do-expr: func [expr /local result] [
        either unset? set/any 'result do expr [none] [:result]
    ]

    check-file: func [file] [
        if paren? :file [file: do file]
        unless any [file? :file url? :file] [abort ["Expected a file name:" mold :file]]
        unless exists? file [abort ["File not found:" file]]
        file
    ]

    read-file: func [file /binary /local data] [
        if error? try [data: either binary [read/binary file] [read file]] [
            abort ["Cannot read file:" file]
        ]
        size: size + length? data
        incl-count: incl-count + 1
        if verbose [print [tab either binary ["Data:"] ["Text:"] file]]
        data
    ]

    ; The header is found as the loader finds it (script?): comment lines,
    ; mail headers or a byte-order mark before it are passed over, and the
    ; body starts after it.  A script that is a block of its own is taken
    ; from inside that block.
    load-script: func [file keep /local text at data] [
        if error? try [
            text: read file
            either at: script? text [
                data: load/all at
                if all [block? first data  'Tovra = first first data] [data: first data]
            ] [data: load/all text]
        ] [abort ["Cannot load file:" file]]
        either keep [
            unless all [at  word? first data  'Tovra = first data  block? second data] [
                abort ["Missing script header:" file]
            ]
        ] [
            if all [at  word? first data  'Tovra = first data  block? second data] [remove/part data 2]
        ]
        size: size + any [size? file 0]
        incl-count: incl-count + 1
        if verbose [print [tab "Code:" file]]
        data
    ]

    include-files: func [path names /local out] [
        if paren? :path [path: do path]
        unless any [file? :path url? :path] [abort ["Expected file path:" mold :path]]
        unless block? :names [abort ["Expected file name:" mold :names]]
        path: dirize path
        out: make block! 2 * length? names
        foreach name names [
            unless any [file? :name url? :name] [abort ["Expected file name:" mold :name]]
            repend out [name read-file/binary check-file join path name]
        ]
        out
    ]

    ; Directive name and the items it takes, itself included.
    directives: ["include" 2 "do" 2 "if" 3 "either" 4 "include-string" 2 "include-binary" 2 "include-files" 3]

    process-source: func [file /keep /local blk saved-where saved-dir dir name item n result] [
        either block? :file [blk: file] [
            file: check-file :file
            saved-where: where
            saved-dir: what-dir
            where: file
            set [dir name] split-path file
            if dir <> %./ [change-dir dir]
            blk: load-script name keep
            unless block? :blk [
                where: saved-where
                change-dir saved-dir
                return :blk
            ]
        ]
        while [not tail? blk] [
            item: first blk
            either all [issue? :item  n: select directives form item] [
                set/any 'result switch form item [
                    "include" [process-source second blk]
                    "do" [do-expr second blk]
                    "if" [if do-expr second blk [third blk]]
                    "either" [either do-expr second blk [third blk] [fourth blk]]
                    "include-string" [read-file check-file second blk]
                    "include-binary" [read-file/binary check-file second blk]
                    "include-files" [include-files second blk third blk]
                ]
                remove/part blk n
                case [
                    any [unset? get/any 'result  none? :result] []
                    all [block? :result  "include-files" <> form item] [insert blk :result]
                    true [insert/only blk :result]
                ]
            ] [
                if block? :item [process-source item]
                blk: next blk
            ]
        ]
        if saved-dir [
            where: saved-where
            change-dir saved-dir
        ]
        head blk
    ]
]

usage-text: [
    "Usage: encap [opts] source-file exe-file"
    "Opts:"
    "^--? : print usage"
    "^--h : print usage"
    "^--o file : executable file (default second arg)"
    "^--p : pause for user to hit ENTER key"
    "^--q : quiet - no summary information"
    "^--t file : save intermediate script text file"
]

do-encapsulate: func [
    "Packages the script named on the command line; always quits."
    /local args arg src-file out-file tmp-file sources quiet interactive default
    blk text t0 t1 s0 s1 params encap-copy err name suffix
] [
    where: "encap"
    if error? set/any 'err try [
        do bind copy/deep ptovra 'system
        verbose: true
        quiet: interactive: false
        sources: copy []
        print ""
        if args: system/options/args [
            interactive: false
            while [not tail? args] [
                arg: first args
                either all [not empty? arg  #"-" = first arg] [
                    switch arg [
                        "-q" [quiet: true verbose: false]
                        "-o" [if args/2 [out-file: to-tovra-file args/2 args: next args]]
                        "-t" [if args/2 [tmp-file: to-tovra-file args/2 args: next args]]
                        "-p" [interactive: true]
                        "-?" [do-usage]
                        "-h" [do-usage]
                    ]
                ] [
                    either arg = "?" [do-usage] [
                        arg: to-tovra-file arg
                        unless src-file [src-file: arg]
                        append sources arg
                    ]
                ]
                args: next args
            ]
        ]
        unless src-file [
            interactive: true
            src-file: any [attempt [ask "Input file name (Tovra script to encapsulate)? "] ""]
            if empty? src-file [quit]
            src-file: to-tovra-file src-file
            unless exists? src-file [abort ["File not found:" src-file]]
            sources: reduce [src-file]
        ]

        ; The default output: the source's name, in the current directory,
        ; without its suffix (Windows: with .exe).  A source without a
        ; suffix would default to itself, and be overwritten.
        name: second split-path src-file
        either suffix: suffix? name [
            default: copy/part name (length? name) - (length? suffix)
            if 3 = system/version/4 [append default %.exe]
        ] [default: none]
        if all [interactive  none? out-file] [
            out-file: any [attempt [ask rejoin ["Output file name (" any [default ""] ")? "]] ""]
            out-file: either empty? out-file [none] [to-tovra-file out-file]
        ]
        if any [none? out-file  empty? out-file] [
            unless default [
                abort ["Source file has no suffix, so it would be its own output; name the output with -o:" src-file]
            ]
            out-file: default
        ]
        foreach source sources [
            if (clean-path out-file) = (clean-path source) [
                abort ["The output would overwrite a source file:" source]
            ]
        ]

        if verbose [print "Processing files:"]
        recycle
        t0: now/precise
        s0: stats/series
        blk: process-source/keep first sources
        foreach source next sources [append blk process-source source]
        recycle
        s1: stats/series

        ; The script text is the block's contents, header first, so the
        ; stub finds the header where the loader looks for it; what does
        ; not load back here would not run there either.
        text: mold/all/only/flat blk
        if error? try [load/header text] [abort "The preprocessed script does not load back."]
        if tmp-file [write tmp-file text]
        unless quiet [print "^/Preprocessing complete. Encapsulating..."]

        either 'Tovra = first blk [remove blk] [insert/only blk copy []]
        params: make object! [Title: "Untitled" Encap: [] Version: 0.0.0]
        params: make params first blk
        encap-copy: copy/deep params/Encap

        if error? set/any 'err try [encapsulate text out-file params/Encap] [
            err: disarm err
            if err/code = 500 [abort "Output file cannot be created. Is it running, locked, or a directory?"]
            print ["***Error encapsulating:" mold err]
            abort "Encap aborted."
        ]
        attempt [set-modes out-file [owner-execute: true]]
        t1: now/precise

        unless quiet [
            print [
                "^/Encapsulation complete. No errors." newline
                "^/Input File Summary" "^/------------------"
                "^/^-Input:  " incl-count either incl-count = 1 ["file"] ["files"]
                "^/^-Title:  " mold params/Title
                "^/^-Version:" params/Version
                "^/^-Size:   " size "bytes"
                "^/^-Params: " mold encap-copy
                newline
                "^/Output File Summary" "^/-------------------"
                "^/^-Output: " out-file
                "^/^-Blocks: " join "~" max 0 s1/2 - s0/2
                "^/^-Strings:" join "~" max 0 s1/3 - s0/3
                "^/^-Payload:" length? compress text "bytes"
                "^/^-Size:   " size? out-file "bytes"
                newline
                "^/Elapsed:" difference t1 t0
            ]
            if interactive [
                attempt [ask "^/Press enter to quit."]
                quit
            ]
        ]
        if 3 = system/version/4 [wait 1]
        quit
    ] [
        print ["***Error while processing:" where mold disarm err]
        halt
    ]
]

do-usage: func [] [
    foreach line usage-text [print line]
    halt
]

queue-boot "Encapsulate" 10 [do-encapsulate]
