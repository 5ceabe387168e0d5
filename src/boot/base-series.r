; Base code, part 2: conversions, series helpers, loops and control.

; ---- conversions ----------------------------------------------------------------

as-pair: func [
    "Combine X and Y values into a pair."
    x [number!]
    y [number!]
][
    to pair! reduce [to integer! x to integer! y]
]

charset: func [
    "Makes a bitset of chars for the parse function."
    chars [string! block!]
][
    make bitset! chars
]

; ---- series -----------------------------------------------------------------

offset?: func [
    "Returns the offset between two series positions."
    series1 [series!]
    series2 [series!]
][
    subtract index? series2 index? series1
]

found?: func [
    "Returns TRUE if value is not NONE."
    value
][
    not none? :value
]

append: func [
    {Appends a value to the tail of a series and returns the series head.}
    series [series! port!]
    value
    /only "Appends a block value as a block"
][
    head either only [insert/only tail series :value] [insert tail series :value]
]

repend: func [
    {Appends a reduced value to a series and returns the series head.}
    series [series! port!]
    value
    /only "Appends a block value as a block"
][
    head either only [insert/only tail series reduce :value] [insert tail series reduce :value]
]

join: func [
    "Concatenates values."
    value "Base value"
    rest "Value or block of values"
][
    head insert tail either series? :value [copy value] [form :value] reduce :rest
]

rejoin: func [
    "Reduces and joins a block of values."
    block [block!] "Values to reduce and join"
][
    if empty? block: reduce block [return block]
    append either series? first block [copy first block] [form first block] next block
]

ajoin: func [
    "Reduces and joins a block of values into a new string."
    [throw]
    block [block!]
][
    append make string! 32 reduce block
]

reform: func [
    "Forms a reduced block and returns a string."
    value "Value to reduce and form"
][
    form reduce :value
]

remold: func [
    "Reduces and converts a value to a Tovra-readable string."
    value "The value to reduce and mold"
][
    mold reduce :value
]

array: func [
    "Makes and initializes a series of a given size."
    [catch]
    size [integer! block!] "Size or block of sizes for each dimension"
    /initial "Specify an initial value for all elements"
    value "Initial value"
    /local block rest
][
    if block? size [
        rest: next size
        if tail? rest [rest: none]
        unless integer? size: first size [
            throw make error! reduce ['script 'expect-arg 'array 'size type? :size]
        ]
    ]
    block: make block! size
    case [
        block? rest [
            loop size [block: insert/only block either initial [array/initial rest :value] [array rest]]
        ]
        series? :value [
            loop size [block: insert/only block copy/deep value]
        ]
        any-function? :value [
            loop size [block: insert/only block :value]
        ]
        true [
            insert/dup block :value size
        ]
    ]
    head block
]

replace: func [
    "Replaces the search value with the replace value within the target series."
    target [series!] "Series that is being modified"
    search "Value to be replaced"
    replace "Value to replace with (will be called each time if a function)"
    /all "Replace all occurrences"
    /case "Case-sensitive replacement"
    /tail "Return target after the last replacement position"
    /local save-target len pos call base from rest out
][
    save-target: target
    len: system/words/case [
        bitset? :search [1]
        any-string? target [
            if any [not any-string? :search tag? :search] [search: form :search]
            length? :search
        ]
        any-block? :search [length? :search]
        true [1]
    ]
    ; A function is called for each replacement: with the found position when
    ; its first argument comes before any refinement, else with none.
    call: if any-function? :replace [
        either system/words/all [pos: first :replace not empty? pos not refinement? first pos] [[replace pos]] [[replace]]
    ]
    ; /all with a plain value builds the changed stretch in one pass and
    ; changes the series once: changing each occurrence in place moves the
    ; rest of the series every time, which costs time quadratic in its length.
    ; A function may look at the series between its calls, and a search or
    ; replacement that shares the series' data changes with it, so these keep
    ; the walk below; so does a list, which changes in place without moving.
    if system/words/all [
        all
        not call
        any [any-string? target system/words/all [any-block? target not list? target]]
        base: head either any-string? target [as-string target] [target]
        not system/words/all [series? :search same? base head either any-string? :search [as-string :search] [:search]]
        not system/words/all [series? :replace same? base head either any-string? :replace [as-string :replace] [:replace]]
    ] [
        ; A tag is read as a string: pieces of it put into a string would
        ; gain angle brackets.
        if tag? target [target: as-string target]
        rest: target
        while [pos: either case [find/case rest :search] [find rest :search]] [
            unless from [
                from: rest: pos
                out: make either any-block? target [block!] [either binary? target [binary!] [string!]] length? pos
            ]
            out: insert insert/part out rest offset? rest pos :replace
            rest: skip pos len
        ]
        if from [target: change/part from head out rest]
        return either tail [skip save-target offset? save-target target] [save-target]
    ]
    while [pos: either case [find/case target :search] [find target :search]] [
        target: change/part pos either call [do call] [:replace] len
        unless all [break]
    ]
    either tail [target] [save-target]
]

move: func [
    "Move a value or span of values in a series."
    [catch]
    source [series!] "Source series"
    offset [integer!] "Offset to move by, or index to move to"
    /part "Move part of a series"
    length [integer!] "The length of the part to move"
    /skip "Treat the series as records of fixed size"
    size [integer!] "Size of each record"
    /to "Move to an index relative to the head of the series"
    /local part-value
][
    unless length [length: 1]
    if skip [
        if 1 > size [throw cause-error 'script 'out-of-range size]
        offset: either to [offset - 1 * size + 1] [offset * size]
        length: length * size
    ]
    part-value: copy/part source length
    remove/part source length
    insert either to [at head source offset] [system/words/skip source offset] part-value
]

swap: func [
    "Swaps the first values of two series."
    series1 [series!]
    series2 [series!]
    /local value
][
    unless any [empty? series1 empty? series2] [
        value: first series1
        change/only series1 first series2
        change/only series2 :value
    ]
    series1
]

extract: func [
    "Extracts a value from a series at regular intervals."
    [catch]
    series [series!]
    width [integer!] "Size of each entry (the skip)"
    /index "Extract from an offset position"
    pos "The position(s)" [number! logic! block!]
    /default "Use a default value instead of none"
    value "The value to use (will be called each time if a function)"
    /into "Insert into a buffer instead (returns position after insert)"
    output [series!] "The buffer series (modified)"
    /local len val
][
    if zero? width [return any [output make series 0]]
    len: either positive? width [
        divide length? series width
    ] [
        divide index? series negate width
    ]
    unless index [pos: 1]
    if binary? series [series: as-string series]
    either block? pos [
        parse pos [some [number! | logic! | set pos skip (
            throw-error 'script 'expect-set reduce [[number! logic!] type? :pos]
        )]]
        unless into [output: make series len * length? pos]
        if all [not default any-string? output] [value: copy ""]
        forskip series width [forall pos [
            if none? set/any 'val pick series pos/1 [set/any 'val either any-function? :value [value] [:value]]
            output: insert/only output get/any 'val
        ]]
    ] [
        unless into [output: make series len]
        if all [not default any-string? output] [value: copy ""]
        forskip series width [
            if none? set/any 'val pick series pos [
                ; a function default is called afresh for every missing value
                set/any 'val either any-function? :value [value] [:value]
            ]
            output: insert/only output get/any 'val
        ]
    ]
    either into [output] [head output]
]

alter: func [
    {If a value is not found in a series, append it; otherwise, remove it. Returns true if added.}
    series [series! port!]
    value
    /case "Case-sensitive comparison"
    /local pos
][
    either pos: either case [find/case series :value] [find series :value] [
        remove pos
        false
    ] [
        append series :value
        true
    ]
]

first+: func [
    "Returns the first value in a series and increments the series index."
    [catch]
    'word [word!] "Word must refer to a series"
    /local series
][
    series: get word
    set word next series
    pick series 1
]

last?: func [
    "Returns TRUE if the series length is 1."
    series [series! port! tuple! bitset! struct!]
][
    1 = length? series
]

take: func [
    "Copies and removes from series. (Modifies)"
    [catch]
    value [series! port! none!]
    /part "Limits to a given length or position"
    length [number! series! port! pair!]
    /last "Take it from the tail end"
][
    if none? value [return none]
    either part [
        case [
            pair? length [
                unless image? value [throw make error! reduce ['script 'invalid-part length]]
            ]
            not number? length [
                unless same? head value head length [
                    throw make error! reduce ['script 'invalid-part length]
                ]
                length: (index? length) - (index? value)
            ]
        ]
        if last [value: skip tail value negate length]
        also copy/part value length remove/part value length
    ] [
        if last [value: back tail value]
        also pick value 1 remove value
    ]
]

map-each: func [
    "Evaluates a block for each value(s) in a series and returns them as a block."
    [throw catch]
    'word [word! block!] "Word or block of words to set each time (local)"
    data [block!] "The series to traverse"
    body [block!] "Block to evaluate each time"
    /into "Collect into a given series, rather than a new block"
    output [any-block! any-string!] "The series to output to"
    /local vars marks spec ctx len x
][
    if word? word [word: reduce [word]]
    if empty? word [throw make error! reduce ['script 'invalid-arg word]]
    vars: make block! 4     ; words that take values
    marks: make block! 2    ; set-words that take the position
    spec: make block! 8
    foreach w word [
        append either set-word? :w [marks] [vars] to word! :w
        append spec to set-word! :w
    ]
    append spec none
    ctx: make object! spec
    body: bind/copy body in ctx 'self
    len: max 1 length? vars
    unless into [output: make block! length? data]
    while [not tail? data] [
        foreach w marks [set in ctx w data]
        repeat i length? vars [set/any in ctx pick vars i pick data i]
        unless unset? set/any 'x do body [output: insert/only output get/any 'x]
        data: skip data len
    ]
    either into [output] [head output]
]

collect: func [
    "Evaluates a block, storing values via KEEP function, and returns block of collected values."
    body [block!] "Block to evaluate"
    /into "Insert into a buffer instead (returns position after insert)"
    output [series!] "The buffer series (modified)"
    /local keeper runner
][
    unless output [output: make block! 16]
    keeper: func [value [any-type!] /only] [
        output: either only [insert/only output :value] [insert output :value]
        :value
    ]
    runner: func [keep] body
    runner :keeper
    either into [output] [head output]
]

collect-words: func [
    "Collect unique words used in a block (used for context construction)."
    block [block!]
    /deep "Include nested blocks"
    /set "Only include set-words"
    /ignore "Ignore prior words"
    words [object! block! none!] "Words to ignore"
    /local out emit rule
][
    out: make block! 16
    emit: func [w] [
        w: to word! w
        unless any [find out w all [ignore find words w]] [append out w]
    ]
    rule: func [blk] [
        foreach value blk [
            case [
                set-word? :value [emit :value]
                all [not set any-word? :value] [emit :value]
                all [deep any-block? :value] [rule :value]
            ]
        ]
    ]
    if all [ignore object? words] [words: first words]
    rule block
    out
]

++: func [
    "Increment an integer or series index. Return its prior value."
    [catch]
    'word [word!] "Integer or series variable"
    /local value
][
    value: get word
    case [
        any [number? :value char? :value money? :value time? :value] [set word value + 1]
        series? :value [set word next value]
        true [throw make error! reduce ['script 'expect-arg '++ 'word type? :value]]
    ]
    :value
]

--: func [
    "Decrement an integer or series index. Return its prior value."
    [catch]
    'word [word!] "Integer or series variable"
    /local value
][
    value: get word
    case [
        any [number? :value char? :value money? :value time? :value] [set word value - 1]
        series? :value [set word back value]
        true [throw make error! reduce ['script 'expect-arg '-- 'word type? :value]]
    ]
    :value
]

suffix?: func [
    "Return the file suffix of a filename or url. Else, NONE."
    path [any-string!]
][
    if all [
        path: find/last path #"."
        not find path #"/"
    ] [to file! path]
]

; ---- loops and control ------------------------------------------------------

forskip: func [
    "Evaluates a block for periodic values in a series."
    [throw catch]
    'word [word!] {Word set to each position in series and changed as a result}
    skip-num [integer!] "Number of values to skip each time"
    body [block!] "Block to evaluate each time"
    /local orig result
][
    if not positive? skip-num [throw make error! join [script invalid-arg] skip-num]
    if not any [
        series? get word
        port? get word
    ] [
        throw make error! {forskip/forall expected word argument to refer to a series or port!}
    ]
    orig: get word
    while [any [not tail? get word (set word orig false)]] [
        set/any 'result do body
        set word skip get word skip-num
        get/any 'result
    ]
]

forall: func [
    "Evaluates a block for every value in a series."
    [catch throw]
    'word [word!] {Word set to each position in series and changed as a result}
    body [block!] "Block to evaluate each time"
][
    throw-on-error [forskip :word 1 body]
]

for: func [
    "Repeats a block over a range of values."
    [catch throw]
    'word [word!] "Variable to hold current value"
    start [number! series! money! time! date! char!] "Starting value"
    end [number! series! money! time! date! char!] "Ending value"
    bump [number! money! time! char!] "Amount to skip each time"
    body [block!] "Block to evaluate"
    /local result do-body op prev
][
    if (type? start) <> (type? end) [
        throw make error! reduce ['script 'expect-arg 'for 'end type? start]
    ]
    do-body: func reduce [[throw] word] body
    op: either positive? bump [:greater-or-equal?] [:lesser-or-equal?]
    either series? start [
        if not same? head start head end [
            throw make error! reduce ['script 'invalid-arg end]
        ]
        either negative? bump [op: :greater?] [op: :lesser-or-equal?]
        while [op index? start index? end] [
            set/any 'result do-body start
            prev: start
            start: skip start bump
            ; skip cannot move past the tail (or a zero bump not at all):
            ; stop there instead of running the body at that spot forever
            if (index? prev) = (index? start) [break]
        ]
        if (negative? bump) [set/any 'result do-body start]
    ] [
        op: either negative? bump [:greater-or-equal?] [:lesser-or-equal?]
        while [op start end] [
            set/any 'result do-body start
            start: start + bump
        ]
    ]
    get/any 'result
]

forever: func [
    "Evaluates a block endlessly."
    [throw]
    body [block!] "Block to evaluate each time"
][
    while [true] body
]

also: func [
    {Returns the first value, but also evaluates the second.}
    value1 [any-type!]
    value2 [any-type!]
][
    get/any 'value1
]

quote: func [
    "Returns the value passed to it without evaluation."
    :value [any-type!]
][
    get/any 'value
]

true?: func [
    "Returns true if an expression can be used as true."
    val
][
    not not :val
]

default: func [
    "Set a word to a default value if it hasn't been set yet."
    'word [word! set-word! lit-word!] "The word (use :var for word! values)"
    value "The value"
][
    unless all [value? word not none? get word] [set word :value]
    :value
]

resolve: func [
    "Set known values in target from those given by the source."
    [catch]
    target [object!]
    source [object!]
    /only from [block! integer!] "Only set words listed here (or from this index on)"
    /all "Set all words, even those in the target that already have a value"
    /local words value
][
    words: either only [
        either integer? from [
            if not positive? from [throw make error! reduce ['script 'out-of-range from]]
            copy at next first target from
        ] [from]
    ] [next first source]
    foreach word words [
        word: to word! word
        if system/words/all [
            in source word
            in target word
            any [all  not value? in target word]
        ] [
            set/any in target word get/any in source word
        ]
    ]
    target
]

dispatch: func [
    "Wait for a block of ports. As events happen, dispatch port handler blocks."
    port-block [block!] "Block of port handler pairs (port can be timeout too)"
    /local ports awake timeout tb res
][
    port-block: reduce port-block
    ports: make block! length? port-block
    timeout: none
    foreach [port blk] port-block [
        either any [number? :port time? :port] [
            timeout: port
            tb: blk
        ] [append ports port]
    ]
    if timeout [append ports timeout]
    forever [
        awake: wait/all ports
        either none? awake [
            ; a handler may answer nothing (unset): only the word break stops
            if tb [
                set/any 'res do tb
                if all [value? 'res  'break = :res] [break]
            ]
        ] [
            if block? awake [
                foreach port awake [
                    set/any 'res do select port-block port port
                    if all [value? 'res  'break = :res] [return none]
                ]
            ]
        ]
    ]
]

; ---- start-up helpers ----------------------------------------------------------

component?: func [
    "Returns specific information about a component."
    name [word!]
][
    find system/components name
]

queue-boot: func [
    "Queue a block to run at start-up."
    name [string!]
    priority [integer!]
    block [block!]
][
    repend boot-list [priority name block]
    none
]

free-boot: func ["Releases the start-up queue."] [
    clear boot-list
    unset [boot-list queue-boot]
]

usage: func ["Prints command-line arguments."] [
    print "Usage not provided."
]

set-net: func ["Network configuration."] [
    print "Set-Net not provided."
]

about: none

; ---- conversions to each datatype ------------------------------------------------

; One to-<type> converter per concrete datatype.  The documentation string
; is given only when this boot block carries documentation (the variant
; built without it strips spec strings, probe's among them).
use [docs? name skip-names spec] [
    docs?: string? first third :probe
    skip-names: ["unset" "end" "number" "series" "symbol" "context" "object"
        "native" "routine" "action" "function" "op" "event" "struct"]
    foreach type datatypes [
        name: form type
        if all [not find name "any-"  not find skip-names name] [
            spec: either docs? [reduce [reform ["Converts to" mold type "value."] 'value]] [[value]]
            set to word! join "to-" name make function! spec compose [to (type) :value]
        ]
    ]
]
