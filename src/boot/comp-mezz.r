Tovra [
    Title: "Tovra Mezzanine Extensions"
    Name: mezz
    Version: 1.2.0
    Date: 12-Dec-2026
]

; Everything here is defined at start-up and must not fail: definitions
; only, no work that could raise an error while the component loads.

; ---- compatibility words ---------------------------------------------------------

map!: hash!
map?: :hash?
to-map: :to-hash
get-path!: path!
get-path?: :path?
to-get-path: :to-path
typeset!: block!
any-path!: reduce [path! lit-path! set-path!]
any-object!: reduce [object! error! port!]
scalar!: reduce [integer! decimal! money! time! date! char! pair! tuple!]
immediate!: reduce [none! logic! integer! decimal! money! time! date! char! pair! tuple!
    datatype! word! set-word! get-word! lit-word! refinement! event!]
internal!: [end! unset! symbol!]

use [all-types concrete ranges range-of has-type? position-of] [
    ; `find` takes a datatype as "any value of that type", so blocks of
    ; datatypes are searched by comparing each one.
    has-type?: func [types t] [foreach x types [if x = t [return true]] false]
    position-of: func [types t] [forall types [if t = first types [return index? types]] none]

    any-path?: func ["Returns TRUE for path values." value [any-type!]] [
        has-type? any-path! type? get/any 'value
    ]
    any-object?: func ["Returns TRUE for object, error and port values." value [any-type!]] [
        has-type? any-object! type? get/any 'value
    ]
    scalar?: func ["Returns TRUE for scalar values." value [any-type!]] [
        has-type? scalar! type? get/any 'value
    ]

    ; Every datatype in datatype order; the typeset words stand for ranges of it.
    all-types: reduce [unset! error! datatype! context! native! action! routine! op!
        function! object! struct! library! port! any-type! any-word! any-function!
        number! series! any-string! any-block! symbol! word! set-word! get-word!
        lit-word! refinement! none! logic! integer! decimal! money! time! date! char!
        pair! event! tuple! bitset! string! issue! binary! file! email! url! tag!
        image! block! paren! path! set-path! lit-path! hash! list!]
    ranges: reduce [
        any-type! [1 53] any-word! [22 26] any-function! [5 9] number! [29 30]
        series! [39 53] any-string! [39 45] any-block! [47 53]
    ]
    range-of: func [t] [foreach [k r] ranges [if k = t [return r]] none]
    ; Concrete datatypes only: the typeset words and symbol! name no values.
    concrete: func [types /local out] [
        out: copy []
        foreach t types [
            if not has-type? [14 15 16 17 18 19 20 21] position-of all-types t [append out t]
        ]
        out
    ]

    typeset?: func ["Returns TRUE for a block of datatypes." value [any-type!]] [
        if not block? get/any 'value [return false]
        foreach t value [if not datatype? t [return false]]
        true
    ]

    to-typeset: func [
        "Makes a block of datatypes, expanding the typeset words into their datatypes."
        value [block! datatype! word!]
        /local out r
    ][
        out: copy []
        foreach t compose [(value)] [
            if word? t [t: get t]
            if not datatype? t [make error! join "Not a datatype: " mold t]
            either r: range-of t [
                foreach d concrete copy/part at all-types r/1 r/2 - r/1 + 1 [
                    if not has-type? out d [append out d]
                ]
            ][
                if not has-type? out t [append out t]
            ]
        ]
        out
    ]

    types-of: func [
        "Returns a block of the accepted datatypes of each argument of a function."
        [catch]
        value
        /local spec out types item
    ][
        if not any-function? :value [
            throw make error! reduce ['script 'invalid-arg type? :value]
        ]
        spec: third :value
        out: copy []
        while [not tail? spec] [
            item: first spec
            if item = /local [break]
            case [
                refinement? item [append/only out reduce [none! logic!]]
                any [word? item lit-word? item get-word? item] [
                    types: pick spec 2
                    append/only out either block? types [to-typeset types] [
                        remove-each d concrete all-types [any [d = error! d = unset!]]
                    ]
                ]
            ]
            spec: next spec
        ]
        out
    ]
]

; ---- reflection --------------------------------------------------------------------

spec-of: func ["Returns a copy of the specification of a function." [catch] value] [
    case [
        any-function? :value [copy/deep third :value]
        object? :value [none]
        true [throw make error! reduce ['script 'cannot-use 'reflect type? get/any 'value]]
    ]
]

body-of: func ["Returns a copy of the body of a function or object." [catch] value] [
    case [
        function? :value [copy/deep second :value]
        any-function? :value [none]
        object? :value [third value]
        true [throw make error! reduce ['script 'cannot-use 'reflect type? get/any 'value]]
    ]
]

words-of: func ["Returns the words of a function or object." [catch] value] [
    case [
        any-function? :value [copy first :value]
        object? :value [bind copy next first value value]
        true [throw make error! reduce ['script 'cannot-use 'reflect type? get/any 'value]]
    ]
]

values-of: func ["Returns the values of an object." [catch] value] [
    case [
        any-function? :value [none]
        object? :value [copy next second value]
        true [throw make error! reduce ['script 'cannot-use 'reflect type? get/any 'value]]
    ]
]

title-of: func ["Returns the documentation string of a function." [catch] value /local doc] [
    case [
        any-function? :value [
            doc: pick third :value 1
            either string? doc [copy doc] [none]
        ]
        object? :value [none]
        true [throw make error! reduce ['script 'cannot-use 'reflect type? get/any 'value]]
    ]
]

reflect: func [
    "Returns a part of a function or object: spec, body, words, values, types or title."
    [catch]
    value
    field [word!]
][
    switch/default field [
        spec [spec-of :value]
        body [body-of :value]
        words [words-of :value]
        values [values-of :value]
        types [types-of :value]
        title [title-of :value]
    ][
        throw make error! reduce ['script 'invalid-arg field]
    ]
]

assert: func [
    "Raises an error unless all the conditions hold."
    [catch throw]
    conditions [block!]
    /type "Checks pairs of words and datatypes instead"
    /local w t ok vt
][
    either type [
        while [not tail? conditions] [
            w: first conditions
            t: pick conditions 2
            if word? t [t: get t]
            t: to-typeset either block? t [reduce t] [t]
            vt: type? get/any w
            ok: false
            foreach x t [if x = vt [ok: true]]
            if not ok [
                throw make error! join "datatype assertion failed for: " mold w
            ]
            conditions: skip conditions 2
        ]
    ][
        if not all conditions [
            throw make error! join "assertion failed for: " mold conditions
        ]
    ]
    true
]

; ---- console information -----------------------------------------------------------

use [pad-to one-line article type-text print-text] [
    print-text: func [text] [
        if newline = last text [remove back tail text]
        print text
    ]
    pad-to: func [text width] [
        text: form text
        head insert/dup tail text " " width - length? text
    ]
    ; A value as one short line of text.
    one-line: func [value /local text] [
        text: case [
            any-function? :value [any [title-of :value "(undocumented)"]]
            object? :value [mold next first value]
            block? :value [mold/only :value]
            true [form :value]
        ]
        if find text newline [text: copy/part text find text newline]
        if 48 < length? text [text: append copy/part text 45 "..."]
        text
    ]
    article: func [text] [either find "aeiou" first text ["an"] ["a"]]
    type-text: func [value /local t] [
        t: form type? get/any 'value
        if #"!" = last t [remove back tail t]
        t
    ]

    dump-obj: func [
        "Returns a block of information about an object."
        obj [object!]
        /match "Include only those that match a string or datatype"
        pat
        /local out value name wild
    ][
        out: copy ""
        wild: all [string? pat find pat "*"]
        foreach word next first obj [
            set/any 'value get/any in obj word
            name: form word
            if any [
                not match
                all [
                    string? :pat
                    value? 'value
                    either wild [find/any/match name pat] [find name pat]
                ]
                all [datatype? :pat value? 'value pat = type? :value]
            ][
                append out rejoin ["    " pad-to name 15 " " either value? 'value [one-line :value] ["(unset)"] newline]
            ]
        ]
        out
    ]

    ?: help: func [
        "Prints information about words and values."
        'word [any-type!]
        /local value args refs spec item name types found doc lines kind item-at line a r
    ][
        if unset? get/any 'word [
            print-text trim/auto {
                Use HELP or ? to see information about a word, a path or a value:
                    help append
                    ? system/version
                To find the words whose names hold some text, give the text:
                    ? "to-"
                    ? "*-dir"     (* stands for any text)
                To list the words whose values are of a datatype, give the datatype:
                    ? datatype!
                At the prompt, TAB completes the word before the cursor.
                Other information: about, usage, license, source, what, dump-obj.
            }
            exit
        ]
        if all [path? :word any-function? get/any first :word] [word: first :word]
        if all [word? :word not value? :word] [word: form :word]
        if any [string? :word all [word? :word datatype? get :word]] [
            found: dump-obj/match system/words either string? :word [:word] [get :word]
            either empty? found [
                print ["No information on" :word "(word has no value)"]
            ][
                lines: sort parse/all found "^/"
                print "Found these words:"
                foreach line lines [if not empty? line [print line]]
            ]
            exit
        ]
        name: uppercase form :word
        set/any 'value either path? :word [attempt [do :word]] [get/any :word]
        if not any-function? :value [
            either object? :value [
                print [name "is an object of value:"]
                prin dump-obj value
            ][
                kind: type-text :value
                print [name "is" article kind kind "of value:" mold :value]
            ]
            exit
        ]
        ; Arguments and refinements from the specification.
        spec: third :value
        args: copy []
        refs: copy []
        doc: none
        foreach item spec [
            case [
                item = /local [break]
                all [string? item none? doc empty? args empty? refs] [doc: item]
                refinement? item [append/only refs reduce [item none copy []]]
                any [word? item lit-word? item get-word? item] [
                    either empty? refs [append/only args reduce [item none none]] [
                        append/only last last refs reduce [item none none]
                    ]
                ]
                string? item [
                    either all [not empty? refs empty? last last refs] [
                        poke last refs 2 item
                    ][
                        item-at: either empty? refs [args] [last last refs]
                        item-at: all [not empty? item-at last item-at]
                        if block? item-at [poke item-at 2 item]
                    ]
                ]
                ; A block before any argument (such as [catch]) belongs to none.
                block? item [
                    item-at: either empty? refs [args] [last last refs]
                    item-at: all [not empty? item-at last item-at]
                    if block? item-at [poke item-at 3 item]
                ]
            ]
        ]
        print "USAGE:"
        line: copy "    "
        either op? :value [
            append line reform [form first first args name form first second args]
        ][
            append line name
            foreach a args [append line join " " mold first a]
            foreach r refs [
                append line join " " mold first r
                foreach a third r [append line join " " mold first a]
            ]
        ]
        print line
        print "^/DESCRIPTION:"
        print ["    " any [doc "(undocumented)"]]
        kind: type-text :value
        print ["    " name "is" article kind kind "value."]
        types: func [t] [
            rejoin [" (Type: " either block? t [replace/all form t "!" ""] ["any"] ")"]
        ]
        if not empty? args [
            print "^/ARGUMENTS:"
            foreach a args [
                print rejoin ["     " form first a " --" either pick a 2 [join " " pick a 2] [""] types pick a 3]
            ]
        ]
        if not empty? refs [
            print "^/REFINEMENTS:"
            foreach r refs [
                print rejoin ["     " mold first r " -- " any [pick r 2 ""]]
                foreach a third r [
                    print rejoin ["          " form first a " --" either pick a 2 [join " " pick a 2] [""] types pick a 3]
                ]
            ]
        ]
        exit
    ]
]

about: func ["Information about the interpreter."] [
    print rejoin ["Tovra/" system/product " " system/version " (Linux x86-64) " system/build]
    print "Copyright the Tovra developers."
    print "Provided as is, without warranty: type license for the terms."
]

usage: func ["Prints command-line arguments." /local text] [
    text: trim/auto {
        Command line usage:

            tovra-command [options] [script] [arguments]

        All fields are optional.  Options:

            --cgi (-c)       Load CGI data and run the script as a CGI program
            --do expr        Evaluate the expression before the script
            --link url       Connect to a server (graphical editions)
            --help (-?)      Print this usage text
            --nowindow (-w)  Run without a console window or prompt
            --noinstall (-i) Run without installing
            --quiet (-q)     Print no start-up banner
            --reinstall      Force the installation again
            --script file    Explicitly name the script
            --secure level   Set the security level: allow ask throw quit
            --trace (-t)     Turn tracing on
            --uninstall      Remove the installation
            --version text   Set the boot version (system/options/boot-version)
            --noviewtop (-v) Do not start the desktop
            +q               Print the banner (quiet off)
            -s               No security (allow everything)
            +s               Full security (ask for everything)
            --               Arguments follow, without a script

        Examples:

            tovra-command script.r
            tovra-command -s script.r "arguments to the script"
            tovra-command --do "print 1 + 2" -w
            tovra-command -- arguments without a script
    }
    if newline = last text [remove back tail text]
    print text
]

license: func ["Prints the license terms."] [print system/license]

; No release address is built in: fetching and running code is something a
; user turns on by setting upgrade-url to an https address they trust.
upgrade-url: none

upgrade: func [
    "Fetches the upgrade script from upgrade-url and runs it."
    /local data header
][
    if not url? upgrade-url [
        print "No upgrade address is set: there is nothing to fetch."
        exit
    ]
    if not find/match form upgrade-url "https://" [
        make error! "upgrade-url must be an https address"
    ]
    data: read upgrade-url
    if error? try [data: load/header data] [
        make error! "The upgrade script has no valid header: not run."
    ]
    if not all [block? data object? first data] [
        make error! "The upgrade script has no valid header: not run."
    ]
    do next data
]

source: func [
    "Prints the source code for a word."
    'word [word!]
    /local value
][
    prin join word ": "
    if not value? word [print "undefined" exit]
    set/any 'value get word
    either any [native? :value action? :value op? :value routine? :value] [
        print ["native" mold third :value]
    ][
        print mold :value
    ]
]

what: func ["Prints a list of the global function words." /local words args] [
    words: copy []
    foreach w first system/words [
        w: in system/words w
        if all [value? w any-function? get w] [append words w]
    ]
    foreach w sort words [
        args: copy []
        foreach a first get w [if a = /local [break] append args a]
        print [head insert/dup tail form w " " 15 - length? form w mold/only args]
    ]
    exit
]

dt: delta-time: func [
    "Returns the time taken to evaluate a block."
    block [block!]
    /local start
][
    start: now/precise
    do block
    difference now/precise start
]

speed?: func [
    "Returns scores of evaluation, compression, memory and file speed."
    /no-io "Skips the file test"
    /times "Puts the seconds after each score"
    /local result secs data file text calc tmp
][
    result: copy []
    calc: func [t] [max 0.001 to-decimal t]
    ; evaluation
    recycle
    secs: calc delta-time [
        loop 100000 [tmp: 1 + 2 * 3 tmp: form tmp tmp: length? tmp tmp: tmp > 1]
    ]
    append result to-integer 100000 / secs / 100
    if times [append result secs]
    ; compression
    recycle
    data: make binary! 500000
    insert/dup data #{6162636465666768696A} 50000
    loop 500 [change at data random 500000 to-char 32 + random 90]
    secs: calc delta-time [loop 10 [decompress compress data]]
    append result to-integer (length? data) * 10 / secs / 1900
    if times [append result secs]
    ; memory
    recycle
    secs: calc delta-time [loop 40 [change/dup data #"x" length? data]]
    append result to-integer (length? data) * 40 / secs / 1048576
    if times [append result secs]
    ; file input and output
    if not no-io [
        recycle
        text: make string! 160000
        insert/dup text "test^/" 32000
        file: %tmp-junk.txt
        secs: calc delta-time [loop 100 [write file text read file]]
        attempt [delete file]
        append result to-integer (length? text) * 200 / secs / 1048576
        if times [append result secs]
    ]
    result
]

; ---- text and encodings ------------------------------------------------------------

ascii?: func ["Returns TRUE when every character is below 128." value [any-string! char! integer!]] [
    case [
        integer? value [to-logic all [value >= 0 value < 128]]
        char? value [value < #"^(80)"]
        true [foreach c as-binary value [if c > 127 [return false]] true]
    ]
]

latin1?: func ["Returns TRUE for Latin-1 text." value [any-string! char! integer!]] [
    either integer? value [to-logic all [value >= 0 value < 256]] [true]
]

utf?: func [
    "Returns the encoding a byte order mark names: 8, 16, -16, 32, -32 or 0."
    data [binary!]
][
    case [
        find/match data #{EFBBBF} [8]
        find/match data #{0000FEFF} [32]
        find/match data #{FFFE0000} [-32]
        find/match data #{FEFF} [16]
        find/match data #{FFFE} [-16]
        true [0]
    ]
]

invalid-utf?: func [
    "Returns none for valid data, else the position of the first bad sequence."
    [catch]
    data [binary!]
    /utf "Encoding other than UTF-8" num [integer!] "16, -16, 32 or -32"
    /local n b more i u lo
][
    num: any [num 8]
    if not find [8 16 -16 32 -32] num [throw make error! reduce ['script 'invalid-arg num]]
    n: length? data
    i: 1
    switch num [
        8 [
            while [i <= n] [
                b: pick data i
                more: case [b < 128 [0] b < 192 [-1] b < 224 [1] b < 240 [2] b < 248 [3] true [-1]]
                if more < 0 [return at data i]
                if i + more > n [return at data i]
                loop more [
                    i: i + 1
                    b: pick data i
                    if any [b < 128 b > 191] [return at data i - 1 + 1 - more]
                ]
                i: i + 1
            ]
        ]
        16 -16 [
            while [i <= n] [
                if i + 1 > n [return at data i]
                u: either num = 16 [(pick data i) * 256 + pick data i + 1] [(pick data i + 1) * 256 + pick data i]
                case [
                    all [u >= 55296 u <= 56319] [
                        if i + 3 > n [return at data i]
                        lo: either num = 16 [(pick data i + 2) * 256 + pick data i + 3] [(pick data i + 3) * 256 + pick data i + 2]
                        if any [lo < 56320 lo > 57343] [return at data i]
                        i: i + 4
                    ]
                    all [u >= 56320 u <= 57343] [return at data i]
                    true [i: i + 2]
                ]
            ]
        ]
        32 -32 [
            while [i <= n] [
                if i + 3 > n [return at data i]
                u: either num = 32 [
                    reduce [pick data i pick data i + 1 pick data i + 2 pick data i + 3]
                ][
                    reduce [pick data i + 3 pick data i + 2 pick data i + 1 pick data i]
                ]
                ; above 10FFFF (1114111), or negative as a signed 32-bit number
                if any [u/1 > 0 u/2 > 16] [return at data i]
                i: i + 4
            ]
        ]
    ]
    none
]

deline: func [
    "Converts CR LF and CR to LF, in place; /lines splits the text into lines."
    string [any-string!]
    /lines "Returns a block of lines"
    /local out end
][
    replace/all string crlf newline
    replace/all string cr newline
    if not lines [return string]
    out: copy []
    while [not tail? string] [
        end: any [find string newline tail string]
        append out copy/part string end
        string: either tail? end [end] [next end]
    ]
    out
]

enline: func [
    "Converts LF to the platform's line end, in place; joins a block of lines."
    series [any-string! block!]
    /with "Uses the given line end" end-of-line [char! string!]
    /local plat out
][
    if not end-of-line [
        plat: pick system/version 4
        end-of-line: case [
            find [3 15] plat [crlf]
            plat = 2 [either (any [pick system/version 5 0]) < 2 [cr] [newline]]
            true [newline]
        ]
    ]
    if char? end-of-line [end-of-line: to-string end-of-line]
    if block? series [
        out: make string! 100
        foreach line series [insert tail out line insert tail out end-of-line]
        return out
    ]
    if end-of-line <> newline [replace/all series newline end-of-line]
    series
]

build-tag: func [
    "Makes a tag from a block of words and values."
    values [block!]
    /local out xml? item value
][
    values: compose values
    if empty? values [return to-tag ""]
    if refinement? first values [return to-tag mold first values]
    out: make string! 40
    xml?: '?xml = first values
    append out form first values
    values: next values
    while [not tail? values] [
        item: first values
        either all [any [word? item url? item] 1 < length? values not word? pick values 2] [
            value: pick values 2
            value: case [
                issue? value [mold value]
                file? value [replace/all form value " " "%20"]
                true [form value]
            ]
            append out rejoin [" " form item {="} value {"}]
            values: skip values 2
        ][
            append out join " " form item
            values: next values
        ]
    ]
    if xml? [append out "?"]
    to-tag out
]

build-markup: func [
    "Evaluates the code between <% and %> in a text and inserts the results."
    content [string! file! url!]
    /quiet "Inserts nothing for errors"
    /local out start end code result
][
    content: either string? content [copy content] [read content]
    out: make string! length? content
    while [start: find content "<%"] [
        insert tail out copy/part content start
        if not end: find start "%>" [content: start break]
        code: copy/part skip start 2 end
        either error? set/any 'result try [do code] [
            if not quiet [
                result: disarm result
                insert tail out reform ["***ERROR" result/id "in:" code]
            ]
        ][
            if value? 'result [insert tail out form :result]
        ]
        content: skip end 2
    ]
    insert tail out content
    out
]

; ---- CGI and preferences ----------------------------------------------------------

decode-cgi: func [
    "Converts CGI arguments to a block of set-words and values."
    args [any-string!]
    /local out piece eq name value pos seen fields
][
    out: make block! 10
    ; Where each name's value is in out, found by hashing: one look-up per
    ; field, however many names there are.
    seen: make hash! []
    fields: 0
    args: to-string args
    while [not tail? args] [
        piece: copy/part args any [find args "&" tail args]
        args: any [find/tail args "&" tail args]
        if not empty? piece [
            either eq: find piece "=" [
                name: copy/part piece eq
                value: copy next eq
            ][
                name: piece
                value: copy ""
            ]
            name: dehex name
            value: dehex replace/all value "+" " "
            replace/all value crlf newline
            if not empty? name [
                ; Each distinct name becomes a word, given back once no
                ; longer in use: the fields one call takes are bounded.
                fields: fields + 1
                if fields > 10000 [make error! "decode-cgi: more than 10000 fields"]
                either pos: select seen name [
                    either block? pick out pos [append pick out pos value] [poke out pos reduce [pick out pos value]]
                ][
                    append out to-set-word name
                    append out value
                    append seen name
                    append seen length? out
                ]
            ]
        ]
    ]
    out
]

read-cgi: func [
    "Reads CGI data from the request: the posted data or the query string."
    /limit "Raises an error past this many bytes (1 MiB when not given)" size [integer!]
    /local cgi method data buffer left digit text
][
    digit: charset "0123456789"
    cgi: system/options/cgi
    method: all [object? cgi cgi/request-method]
    if all [string? method "post" = lowercase copy method] [
        ; A posting is held to what a FastCGI request may carry unless the
        ; caller sets its own limit: the input may be endless.
        if not limit [size: 1048576]
        ; The body is CONTENT_LENGTH bytes when the server gives that: what
        ; follows it on the input is not the request's.  Anything but a
        ; plain number there is refused, not guessed at.
        left: none
        if all [string? text: cgi/content-length not empty? text] [
            if not parse/all text [some digit] [
                make error! reform ["read-cgi aborted - invalid CONTENT_LENGTH:" mold text]
            ]
            left: all [10 >= length? text attempt [to-integer text]]
            if any [not integer? left size < left] [
                make error! reform ["read-cgi aborted - posting is too long:" text "limit:" size]
            ]
        ]
        data: make string! either left [min left 1048576] [1020]
        buffer: make string! 16380
        while [all [
            any [none? left left > 0]
            positive? read-io system/ports/input buffer either left [min left 16380] [16380]
        ]] [
            if left [left: left - length? buffer]
            append data buffer
            clear buffer
            if size < length? data [
                make error! reform ["read-cgi aborted - posting is too long:" length? data "limit:" size]
            ]
        ]
        return data
    ]
    any [all [object? cgi string? cgi/query-string copy cgi/query-string] copy ""]
]

set-user-name: func ["Sets the user's name." str [string! none!]] [system/user/name: str]

use [user-file] [
    user-file: does [join any [system/options/home %./] %user.r]

    write-user: func ["Writes the user preferences file user.r." /local scheme net] [
        net: reduce [system/user/email none none none none none]
        if all [object? system/schemes in system/schemes 'default] [
            scheme: system/schemes/default
            net/2: attempt [scheme/host]
            net/4: attempt [scheme/proxy/host]
            net/5: attempt [scheme/proxy/port-id]
            net/6: attempt [scheme/proxy/type]
        ]
        if all [object? system/schemes in system/schemes 'pop] [
            net/3: attempt [system/schemes/pop/host]
        ]
        write user-file rejoin [
            "Tovra [" newline
            "    Title: " mold "User Preferences" newline
            "    Date: " mold now newline
            "]" newline newline
            "set-net " mold net newline
            either string? system/user/name [rejoin ["set-user-name " mold system/user/name newline]] [""]
        ]
    ]

    save-user: func ["Saves the user preferences in user.r."] [
        if exists? user-file [
            if not confirm "^/Overwrite the current user.r file? " [exit]
        ]
        write-user
        print ["Saved the settings in" to-local-file user-file]
        print "Change them with set-net and set-user-name, then save-user again."
    ]
]

link-app?: func ["Returns the link application (none: not linked)."] [none]
link?: func ["Returns TRUE when the link component is loaded."] [found? component? 'link]

protect-system: func ["Protects every global function word and the word system."] [
    foreach w first system/words [
        w: in system/words w
        if all [value? w any-function? get w] [protect w]
    ]
    protect 'system
    exit
]

; ---- version-control keywords ---------------------------------------------------

cvs-date: func [
    "Returns the date of a version-control keyword text."
    cvs [string!]
    /local parts date
][
    parts: parse/all cvs " "
    foreach p parts [
        if all [10 = length? p find/match at p 5 "/" date: attempt [to-date p]] [
            if all [p: select parts p p: attempt [to-time p]] [date/time: p]
            return date
        ]
    ]
    none
]

cvs-version: func [
    "Returns the revision number of a version-control keyword text as a tuple."
    cvs [string!]
    /local digits parts
][
    digits: charset "0123456789."
    foreach p parse/all cvs " " [
        if all [find p "." not find p "/" parse/all p [some digits]] [
            parts: copy []
            foreach n parse/all p "." [append parts to-integer n]
            return attempt [to-tuple parts]
        ]
    ]
    none
]

do-boot: func [
    "Runs a start-up file when it exists; answers TRUE when it ran."
    target [file!]
    args
    dependent [file! none!]
    /local file
][
    file: case [
        all [dependent exists? join first split-path dependent target] [join first split-path dependent target]
        exists? target [target]
        all [system/options/home exists? join system/options/home target] [join system/options/home target]
    ]
    if not file [return false]
    do/args file args
    true
]

; ---- XML ---------------------------------------------------------------------------

; The parser's pieces; parse-xml answers a tree of blocks:
; [document none children], each element [name attributes children] with
; attributes none or [name value ...] and children none or a block of
; elements and text strings.
xml-language: make object! [
    space: charset " ^-^/^M"
    name-end: charset " ^-^/^M/>="

    fail: func [why at] [
        make error! reform ["XML error:" why "at:" mold copy/part at 20]
    ]

    add-child: func [node item] [
        if none? third node [poke node 3 make block! 4]
        append/only third node item
    ]

    ; Skips spaces; answers the new position.
    skip-space: func [pos] [while [all [not tail? pos find space first pos]] [pos: next pos] pos]

    ; The name at pos and the position after it.
    read-name: func [pos /local start] [
        start: pos
        while [all [not tail? pos not find name-end first pos]] [pos: next pos]
        if start = pos [fail "name expected" start]
        reduce [copy/part start pos pos]
    ]

    ; Attributes up to ">" or "/>": [attrs position self-closed?].
    read-attributes: func [pos /local attrs name quote-char end] [
        attrs: none
        forever [
            pos: skip-space pos
            if tail? pos [fail "unterminated tag" pos]
            if #">" = first pos [return reduce [attrs next pos false]]
            if find/match pos "/>" [return reduce [attrs skip pos 2 true]]
            set [name pos] read-name pos
            pos: skip-space pos
            if #"=" <> first pos [fail "= expected" pos]
            pos: skip-space next pos
            quote-char: first pos
            if not find {"'} quote-char [fail "quoted value expected" pos]
            if not end: find next pos quote-char [fail "unterminated value" pos]
            if none? attrs [attrs: make block! 4]
            append attrs reduce [name copy/part next pos end]
            pos: next end
        ]
    ]

    check-version: func [decl /local v] [
        if not v: find/tail decl "version" [fail "version expected" decl]
        v: skip-space v
        if #"=" <> first v [fail "version expected" decl]
        v: skip-space next v
        if not any [find/match v {"1.} find/match v "'1."] [fail "unsupported version" decl]
    ]

    parse-doc: func [text [string!] /local root stack pos end name node attrs closed? top] [
        root: reduce ['document none none]
        stack: reduce [root]
        pos: text
        while [not tail? pos] [
            either #"<" = first pos [
                case [
                    find/match pos "<?xml" [
                        if not end: find pos "?>" [fail "unterminated declaration" pos]
                        check-version copy/part pos end
                        pos: skip end 2
                    ]
                    find/match pos "<?" [
                        if not end: find pos "?>" [fail "unterminated instruction" pos]
                        pos: skip end 2
                    ]
                    find/match pos "<!--" [
                        if not end: find pos "-->" [fail "unterminated comment" pos]
                        pos: skip end 3
                    ]
                    find/match pos "<![CDATA[" [
                        if not end: find pos "]]>" [fail "unterminated CDATA" pos]
                        add-child last stack copy/part skip pos 9 end
                        pos: skip end 3
                    ]
                    find/match pos "<!" [
                        ; a document type declaration, with an optional [...] part
                        end: pos
                        while [all [not tail? end #">" <> first end]] [
                            if #"[" = first end [
                                if not end: find end "]" [fail "unterminated declaration" pos]
                            ]
                            end: next end
                        ]
                        if tail? end [fail "unterminated declaration" pos]
                        pos: next end
                    ]
                    find/match pos "</" [
                        if not end: find pos ">" [fail "unterminated end tag" pos]
                        name: trim copy/part skip pos 2 end
                        top: last stack
                        if any [1 = length? stack name <> first top] [fail "unexpected end tag" pos]
                        remove back tail stack
                        pos: next end
                    ]
                    true [
                        set [name end] read-name next pos
                        set [attrs end closed?] read-attributes end
                        node: reduce [name attrs none]
                        add-child last stack node
                        if not closed? [append/only stack node]
                        pos: end
                    ]
                ]
            ][
                end: any [find pos "<" tail pos]
                name: copy/part pos end
                if not empty? trim copy name [
                    if 1 = length? stack [fail "text outside the root element" pos]
                    add-child last stack name
                ]
                pos: end
            ]
        ]
        if 1 < length? stack [fail "unclosed element" tail text]
        root
    ]
]

parse-xml: func [
    "Parses XML text into a tree of blocks."
    code [string!]
][
    xml-language/parse-doc code
]
