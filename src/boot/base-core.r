; Base code, part 1: constants and the function makers.
;
; Section 2 of the core boot block (with base-series.r, base-files.r and
; base-console.r after it).  Bound to the global context and evaluated once
; at boot level 1, after the natives exist and before the components load.
; Only natives, actions and earlier definitions may be CALLED while this
; section runs; bodies may name anything.

; Boot-only natives are done with once the actions exist.
unset [action infix]

; ---- constants and aliases --------------------------------------------------

on: yes: true
off: no: false
zero: 0

; Edition tests; the start-up code sets the ones of the running edition.
view?: link?: tovra-view?: tovra-link?: tovra-pro?: tovra-encap?: tovra-command?: false

net-watch: false

null: #"^(null)"
backspace: bs: #"^(back)"
tab: #"^-"
newline: lf: #"^/"
newpage: #"^(page)"
slash: #"/"
backslash: #"\"
escape: #"^(esc)"
cr: #"^M"
crlf: "^M^/"

Tovra: system

q: :quit
min: :minimum
max: :maximum
abs: :absolute
empty?: :tail?
!: :not
bind?: :bound?
closure!: function!

boot-list: []

; ---- function makers ----------------------------------------------------------

throw-on-error: make function! [
    "Evaluates a block, which if it results in an error, throws that error."
    [throw]
    blk [block!]
][
    if error? set/any 'blk try blk [throw :blk]
    get/any 'blk
]

func: make function! [
    "Defines a user function with given spec and body."
    [catch]
    spec [block!] "Help string (opt) followed by arg words (and opt type and string)"
    body [block!] "The body block of the function"
][
    throw-on-error [make function! spec body]
]

function: func [
    "Defines a user function with local words."
    spec [block!] "Optional help info followed by arg words (and optional type and string)"
    vars [block!] "List of words that are local to the function"
    body [block!] "The body block of the function"
][
    spec: copy spec
    append spec /local
    append spec vars
    make function! spec body
]

does: func [
    "A shortcut to define a function that has no arguments or locals."
    body [block!] "The body block of the function"
][
    make function! [] body
]

has: func [
    "A shortcut to define a function that has local variables but no arguments."
    locals [block!]
    body [block!]
][
    function [] locals body
]

context: func [
    "Defines a unique (underived) object."
    blk [block!] "Object variables and values."
][
    make object! blk
]

; The set-word collector belongs to funct alone: kept in a context of its
; own, it is none of the user's words.
funct: use [collect-set-words] [
    ; Collects the set-words of a block and its nested blocks (not hashes) as
    ; plain words into out, without repeats.
    collect-set-words: func [blk [block! paren!] out [block!] /local w] [
        foreach value blk [
            case [
                set-word? :value [
                    w: to word! :value
                    unless find out w [append out w]
                ]
                any [block? :value  paren? :value] [
                    collect-set-words :value out
                ]
            ]
        ]
        out
    ]

    func [
        "Defines a function with all set-words as locals."
        [catch]
        spec [block!] {Help string (opt) followed by arg words (and opt type and string)}
        body [block!] "The body block of the function"
        /with "Define or use a persistent object (self)"
        object [object! block!] "The object or spec"
        /extern words [block!] "These words are not local"
        /local known found
    ][
        spec: copy/deep spec
        body: copy/deep body
        known: make block! 16
        foreach value spec [
            if any [word? :value get-word? :value lit-word? :value refinement? :value] [
                append known to word! :value
            ]
        ]
        if with [
            if block? object [object: make object! object]
            bind body object
            foreach w next first object [append known to word! w]
        ]
        if extern [foreach w words [append known to word! w]]
        found: make block! 16
        collect-set-words body found
        remove-each w found [any [find known w  'local = w]]
        unless empty? found [
            unless find spec /local [append spec /local]
            append spec found
        ]
        throw-on-error [make function! spec body]
    ]
]

closure: func [
    "Defines a function whose words are bound anew on every call."
    [catch]
    spec [block!] "Help string (opt) followed by arg words (and opt type and string)"
    body [block!] "The body block of the closure"
    /local args inner
][
    args: make block! 8
    inner: make block! 8
    append/only inner [throw]
    foreach value spec [
        case [
            ; /local and its words go to the inner function too, so that
            ; locals are fresh on every call like the arguments
            refinement? :value [
                append args to word! :value
                append inner to get-word! :value
                append/only inner [any-type!]
            ]
            any [word? :value get-word? :value lit-word? :value] [
                append args to word! :value
                append inner to get-word! :value
                append/only inner [any-type!]
            ]
        ]
    ]
    throw-on-error [
        make function! spec compose/deep [
            do make (function!) [(inner)] [(body)] (args)
        ]
    ]
]

closure?: func [
    "Returns TRUE if the value is a closure."
    value [any-type!]
    /local body
][
    found? all [
        function? get/any 'value
        block? body: second :value
        3 <= length? body
        'do = first body
        'make = second body
        function! = pick body 3
    ]
]

to-closure: func [
    "Makes a closure from a block of spec and body."
    value [block!]
][
    closure first value second value
]

to-function: func [
    "Makes a function from a block of spec and body."
    value [block!]
][
    make function! first value second value
]

; Twenty temporaries carry get-word and lit-word arguments into `apply`.
; They and the block that names them belong to apply alone: kept in a
; context of their own, they are none of the user's words.
apply: use [apply-vars av1 av2 av3 av4 av5 av6 av7 av8 av9 av10
    av11 av12 av13 av14 av15 av16 av17 av18 av19 av20
] [
    apply-vars: [av1 av2 av3 av4 av5 av6 av7 av8 av9 av10
        av11 av12 av13 av14 av15 av16 av17 av18 av19 av20]

    func [
        "Apply a function to a reduced block of arguments."
        [throw]
        func [any-function!] "Function to apply"
        block [block!] "Block of args, reduced first (unless /only)"
        /only "Use arg values as-is, do not reduce the block"
        /local path args skipping vars n value
    ][
        unless only [block: reduce block]
        path: make path! [func]
        args: make block! 8
        vars: apply-vars
        n: 0
        skipping: false
        foreach word first :func [
            if tail? block [break]
            value: pick block 1
            block: next block
            case [
                refinement? word [
                    if word = /local [break]
                    either skipping: not :value [] [append path to word! word]
                ]
                skipping []
                ; a lit-word spec value must be read with a get-word: read as a
                ; word it would turn into a plain word
                word? :word [
                    append args either word? :value [to lit-word! :value] [
                        reduce ['quote :value]
                    ]
                ]
                true [
                    n: n + 1
                    if n > 20 [n: 1]
                    set/any pick vars n :value
                    ; a lit-word argument fetches a get-word's value; a get-word
                    ; argument takes a plain word's value as it is (not called)
                    append args either lit-word? :word [to get-word! pick vars n] [pick vars n]
                ]
            ]
        ]
        do compose [(path) (args)]
    ]
]

; ---- errors -----------------------------------------------------------------

cause-error: func [
    "Causes an immediate error with the provided information."
    err-type [word!]
    err-id [word!]
    args
][
    args: compose [(:args)]
    forall args [
        if any-function? first args [
            change/only args copy/deep third first args
        ]
        if 3 = index? args [break]
    ]
    args: head args
    make error! reduce [err-type err-id pick args 1 pick args 2 pick args 3]
]

throw-error: func [
    "Causes an immediate error throw with the provided information."
    [catch]
    err-type [word!]
    err-id [word!]
    args
][
    throw cause-error err-type err-id :args
]

attempt: func [
    "Tries to evaluate and returns result or NONE on error."
    [throw]
    value
][
    either error? set/any 'value try :value [none] [get/any 'value]
]

; ---- debugging ----------------------------------------------------------------

probe: func [
    "Prints a molded, unevaluated value and returns the same value."
    value
][
    print mold :value
    :value
]

??: func [
    "Prints a variable name followed by its molded value. (for debugging)"
    'name
][
    print either word? :name [head insert tail form name reduce [": " mold name: get name]] [mold :name]
    :name
]

; ---- numbers ----------------------------------------------------------------

sign?: func [
    "Returns sign of number as 1, 0, or -1 (to use as multiplier)."
    number [number! money! time!]
][
    case [
        positive? number [1]
        negative? number [-1]
        true [0]
    ]
]

mod: func [
    "Compute a nonnegative remainder of A divided by B."
    [catch]
    a [number! money! time!]
    b [number! money! time!] "Must be nonzero."
    /local r
][
    all [negative? r: a // b  r: r + b]
    a: abs a
    either all [a + r = (a + b)  positive? r + r - b] [r - b] [r]
]

modulo: func [
    {Wrapper for MOD that handles errors like REMAINDER. Negligible values (compared to A and B) are rounded to zero.}
    [catch]
    a [number! money! time!]
    b [number! money! time!] "Absolute value will be used"
    /local r
][
    throw-on-error [
        any [number? a  b: make a b]
        r: mod a abs b
        either any [a - r = a  r + b = b] [make r 0] [r]
    ]
]

round: func [
    {Returns the nearest integer. Halves round up (away from zero) by default.}
    [catch]
    n [number! money! time!] "The value to round"
    /even "Halves round toward even results"
    /down "Round toward zero, ignoring discarded digits. (truncate)"
    /half-down "Halves round toward zero"
    /floor "Round in negative direction"
    /ceiling "Round in positive direction"
    /half-ceiling "Halves round in positive direction"
    /to "Return the nearest multiple of the scale parameter"
    scale [number! money! time!] "Must be a non-zero value"
    /local m
][
    throw-on-error [
        scale: abs any [scale 1]
        any [number? n  scale: make n scale]
        make scale either any [even half-ceiling] [
            m: 0.5 * scale + n
            any [
                all [
                    m = m: m - mod m scale
                    even
                    positive? m - n
                    m - mod m scale + scale
                ]
                m
            ]
        ] [
            any [
                floor
                ceiling
                (ceiling: (found? half-down) xor negative? n  down)
                n: add n scale * pick [-0.5 0.5] ceiling
            ]
            either ceiling [n + mod negate n scale] [n - mod n scale]
        ]
    ]
]
