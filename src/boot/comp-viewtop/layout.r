;-- Styles and the layout dialect -----------------------------------------------

system/view/VID: make object! [
    vid-face: system/words/vid-face
    ; The master style sheet: pairs of a style name and its prototype face.
    vid-styles: copy []
    ; With warnings on, faces placed outside a fixed pane size are reported.
    verbose: false
    dialect-words: [
        return at space pad across below origin guide tab tabs indent
        style styles size backcolor backeffect do
    ]
    ; Facet words followed by one value.
    facet-words: [
        edge font para doc feel effect effects keycode rate colors texts
        help user-data font-size font-name font-color shadow of data
    ]
    ; Facet words that stand alone.
    flag-words: [
        bold italic underline left center right top middle bottom plain
        wrap no-wrap as-is
    ]
    ; Words that name a key; left and right are alignment words first.
    keycode-words: [
        up down left right home end page-up page-down insert escape
        f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11 f12
    ]
]

vid-report: func [message [string!] value] [print [message mold :value]]

get-style: func [
    "The style of a name, from a style sheet or the master sheet."
    name [word!] /styles sheet [block! none!] /local style
] [
    any [
        all [block? sheet style: select sheet name object? style style]
        select system/view/VID/vid-styles name
    ]
]

set-style: func [
    "Sets a style of the master sheet."
    name [word!] new-face [object!] /local at
] [
    either at: find system/view/VID/vid-styles name [change next at new-face] [
        repend system/view/VID/vid-styles [name new-face]
    ]
    new-face
]

; The font, para and edge of a new face are its own, so setting a facet
; never changes its style or its siblings.
own-parts: func [face [object!]] [
    if object? face/font [face/font: make face/font []]
    if object? face/para [face/para: make face/para []]
    if object? face/edge [face/edge: make face/edge []]
    face
]

; Sizes given as -1 on an axis follow the face's text.
auto-size: func [face [object!] /local ts t] [
    if all [pair? face/size any [face/size/x < 0 face/size/y < 0]] [
        ts: text-extent face
        ; A face that shows one of several texts (a toggle's states) is
        ; made as wide as the widest, so that none of them is cut.
        if all [block? face/texts face/size/x < 0] [
            t: face/text
            foreach s face/texts [
                if string? s [face/text: s ts: max ts text-extent face]
            ]
            face/text: t
        ]
        if face/size/x < 0 [face/size/x: ts/x]
        if face/size/y < 0 [face/size/y: ts/y]
    ]
    face
]

text-extent: func [face [object!] /local ts lines] [
    if not string? face/text [return 20x20]
    ; Measured on a stand-in as wide as the face will be, or unbounded and
    ; unwrapped when the width is what is being found.
    ts: either value? 'size-text [
        attempt [
            size-text make face [
                size: as-pair either face/size/x < 0 [100000] [face/size/x] 100000
                para: make any [face/para make system/standard/face/para []] [
                    wrap?: all [face/size/x >= 0 object? face/para face/para/wrap?]
                ]
            ]
        ]
    ] [none]
    if not pair? ts [
        ; No text measure yet: an estimate from the font size.
        lines: 1 + length? parse/all face/text "^/"
        ts: as-pair
            to-integer 0.6 * (any [attempt [face/font/size] 12]) * (max 1 length? face/text)
            to-integer 1.3 * (any [attempt [face/font/size] 12]) * lines
    ]
    ts: ts + edge-size? face
    if object? face/para [ts: ts + face/para/origin + face/para/margin]
    ts
]

; Gathers the facets that follow a style word: values up to the next
; set-word, dialect word or style name.  A word that is none of the facet
; words stands for its value (a colour name, say); one without a value ends
; the facets, to be reported by the caller.  Answers the facets block and
; the position after them.
gather-facets: func [specs [block!] sheet [block!] own-words [block! none!] /local out v kind] [
    out: copy []
    while [not tail? specs] [
        v: first specs
        if set-word? :v [break]
        kind: case [
            paren? :v ['end]
            not word? :v ['value]
            all [block? own-words find own-words v] ['flag]
            find system/view/VID/dialect-words v ['end]
            get-style/styles v sheet ['end]
            any [find system/view/VID/facet-words v v = 'with] ['argument]
            find system/view/VID/flag-words v ['flag]
            find system/view/VID/keycode-words v ['flag]
            ; A function is no facet: a misspelled facet word that happens to
            ; name one must be reported, not taken as the action.
            all [value? v not any-function? get v] ['named]
            true ['end]
        ]
        if kind = 'end [break]
        specs: next specs
        switch kind [
            value [append/only out :v]
            flag [append out v]
            argument [
                append out v
                if not tail? specs [
                    append/only out either all [
                        word? first specs
                        not find [of keycode effect effects] v
                        value? first specs
                    ] [get first specs] [first specs]
                    specs: next specs
                ]
            ]
            named [append/only out get v]
        ]
    ]
    reduce [out specs]
]

apply-facets: func [
    face [object!] facets [block!] /local v strings tuples images actions extra
] [
    strings: copy [] tuples: copy [] images: copy [] actions: copy []
    while [not tail? facets] [
        v: first facets
        facets: next facets
        switch/default type?/word :v [
            string! [append strings v]
            integer! [face/size: as-pair v face/size/y]
            pair! [face/size: v]
            tuple! [append tuples v]
            file! url! image! [append images v]
            block! [
                ; A panel's block is its layout; anyone else's, its action.
                either flag-face? face panel [
                    v: layout/tight/styles v any [face/styles copy []]
                    face/pane: v/pane
                    foreach f face/pane [f/parent-face: face]
                    if any [face/size/x < 0 face/size/y < 0] [face/size: v/size]
                ] [append/only actions v]
            ]
            char! [face/keycode: v]
            function! [append/only actions :v]
            word! [
                case [
                    all [block? face/words find face/words v] [face/data: v]
                    find system/view/VID/facet-words v [
                        set-facet face v first facets
                        facets: next facets
                    ]
                    find system/view/VID/flag-words v [set-flag-facet face v]
                    find system/view/VID/keycode-words v [face/keycode: v]
                    v = 'with [extra: first facets facets: next facets]
                ]
            ]
        ] [face/data: :v]
    ]
    if not empty? strings [
        face/text: first strings
        face/texts: strings
    ]
    if not empty? tuples [
        either all [object? face/font text-style? face] [
            face/font/color: first tuples
            if 1 < length? tuples [face/color: second tuples]
        ] [face/color: first tuples]
        face/colors: tuples
    ]
    if not empty? images [
        face/images: copy []
        foreach img images [
            if not image? img [img: cached-image img]
            if image? img [append face/images img]
        ]
        if not empty? face/images [face/image: first face/images]
    ]
    if not empty? actions [
        face/action: as-action first actions
        if 1 < length? actions [face/alt-action: as-action second actions]
    ]
    if block? extra [
        face: make face extra
        ; The faces of a panel's layout belong to the face made here, not to
        ; the one `with` was made from.
        if all [flag-face? face panel block? face/pane] [foreach f face/pane [if object? f [f/parent-face: face]]]
    ]
    face
]

; An action block becomes a function of the face and its value.
as-action: func [body [block! function!]] [
    either block? :body [func [face value] body] [:body]
]

text-style?: func [face [object!]] [flag-face? face text]

set-facet: func [face [object!] word [word!] value] [
    switch word [
        ; A face without an edge (a box, an image) takes one from the prototype's.
        edge [face/edge: either block? value [make any [face/edge system/standard/face/edge] value] [value]]
        font [face/font: either block? value [make face/font value] [value]]
        para [face/para: either block? value [make face/para value] [value]]
        feel [face/feel: either block? value [make face/feel value] [value]]
        doc [face/doc: value]
        effect [face/effect: value]
        effects [face/effect: value]
        keycode [face/keycode: value]
        rate [face/rate: value]
        colors [face/colors: value]
        texts [face/texts: value if block? value [face/text: first value]]
        help [face/help: value]
        user-data [face/user-data: value]
        font-size [face/font/size: value]
        font-name [face/font/name: value]
        font-color [face/font/color: value]
        shadow [face/font/shadow: value]
        of [face/related: value]
        data [face/data: value]
    ]
]

set-flag-facet: func [face [object!] word [word!] /local styles] [
    ; A face without a font (a key, a sensor) shows no text to align: there
    ; left and right name the key.
    if all [
        not object? face/font
        find [bold italic underline plain left center right top middle bottom] word
    ] [
        if find system/view/VID/keycode-words word [face/keycode: word]
        exit
    ]
    switch word [
        bold italic underline [
            ; One style stays a word; several make a block.
            styles: face/font/style
            styles: union case [
                block? styles [styles]
                word? styles [reduce [styles]]
                true [copy []]
            ] reduce [word]
            face/font/style: either 1 = length? styles [first styles] [styles]
        ]
        plain [face/font/style: none]
        left center right [face/font/align: word]
        top middle bottom [face/font/valign: word]
        wrap [if object? face/para [face/para/wrap?: true]]
        no-wrap [if object? face/para [face/para/wrap?: false]]
        as-is [flag-face face as-is]
    ]
]

make-face: func [
    "Makes a face from a style name or example face."
    style [word! object!]
    /styles sheet [block! none!] "Style sheet to look the name up in"
    /clone "Copies the example face's parts"
    /size wh [pair!] /spec blk [block!] /offset xy [pair!]
    /keep "Keeps the style's data"
    /local proto new
] [
    proto: either object? style [style] [get-style/styles style sheet]
    if none? proto [make error! reform ["Unknown style:" style]]
    new: make proto either spec [blk] [[]]
    own-parts new
    if clone [if block? new/pane [new/pane: copy new/pane]]
    if word? style [new/style: style]
    if size [new/size: wh]
    if offset [new/offset: xy]
    if block? new/init [do new/init]
    auto-size new
    if not keep [new/facets: none]
    new
]

stylize: func [
    "Makes styles from existing ones: NAME: PARENT facets..."
    specs [block!]
    /master "Adds them to the master style sheet"
    /styles sheet [block!] "Style sheet to start from"
    /local out name parent result proto new
] [
    out: either styles [copy sheet] [copy []]
    while [not tail? specs] [
        name: first specs
        if not set-word? :name [vid-report "Expected a style name:" :name return out]
        parent: second specs
        if not word? :parent [vid-report "Expected a style name:" :parent return out]
        proto: get-style/styles parent out
        if none? proto [vid-report "Unknown word or style:" parent return out]
        result: gather-facets skip specs 2 out get in proto 'words
        new: own-parts make proto []
        new/style: to-word name
        new: apply-facets new first result
        either master [set-style to-word name new] [
            either find out to-word name [change next find out to-word name new] [
                repend out [to-word name new]
            ]
        ]
        specs: second result
    ]
    out
]

layout: func [
    "Returns a face with a pane built from the style dialect."
    specs [block!] "Dialect block of styles, attributes and layouts"
    /size pane-size [pair!] "Size of the pane face"
    /offset where [pair!] "Offset of the pane face"
    /parent new [object! word! block!] "Face or style for the pane"
    /origin pos [pair!] "Where the faces start"
    /styles list [block!] "Style sheet to use"
    /keep "Keeps style data"
    /tight "No offset or origin"
    /local pane-face sheet at-pos way space org guide tabs line-max extent
        var v face result style-name local-style placed do-return
] [
    sheet: either styles [copy list] [copy []]
    pane-face: case [
        object? new [make new [pane: copy []]]
        word? new [make-face/styles new sheet]
        block? new [make vid-face new]
        true [make vid-face [color: base-color]]
    ]
    pane-face/pane: copy []
    org: case [origin [pos] tight [0x0] true [20x20]]
    at-pos: org
    way: 'below
    space: 8x8
    tabs: 100x100
    guide: none
    line-max: org      ; the far edge of the current column (below) or row (across)
    extent: org
    placed: false      ; a face placed since the last return
    do-return: does [
        if placed [
            either way = 'below [
                at-pos: as-pair line-max/x + space/x any [all [guide guide/y] org/y]
            ] [
                at-pos: as-pair any [all [guide guide/x] org/x] line-max/y + space/y
            ]
        ]
        line-max: at-pos
        placed: false
    ]
    local-style: none
    while [not tail? specs] [
        v: first specs
        specs: next specs
        case [
            set-word? :v [var: v]
            word? :v [
                switch/default v [
                    return [do-return]
                    at [if v: layout-position first specs way [at-pos: v line-max: max line-max at-pos] specs: next specs]
                    space [
                        v: first specs specs: next specs
                        either integer? v [space: as-pair v v] [
                            either pair? v [space: v] [vid-report "Expected position or size:" :v]
                        ]
                    ]
                    pad [if v: layout-position first specs way [at-pos: at-pos + v] specs: next specs]
                    across [do-return way: 'across]
                    below [do-return way: 'below]
                    origin [
                        v: first specs specs: next specs
                        if integer? v [v: as-pair v v]
                        either pair? v [org: at-pos: line-max: v placed: false] [vid-report "Expected position or size:" :v]
                    ]
                    guide [
                        guide: either pair? first specs [also first specs specs: next specs] [at-pos]
                        at-pos: line-max: guide placed: false
                    ]
                    tab [at-pos: next-tab at-pos tabs way]
                    tabs [
                        v: first specs specs: next specs
                        tabs: either integer? v [as-pair v v] [v]
                    ]
                    indent [if v: layout-position first specs way [
                        at-pos: at-pos + either integer? first specs [as-pair first specs 0] [v]
                    ] specs: next specs]
                    style [
                        style-name: first specs specs: next specs
                        if not word? :style-name [vid-report "Expected a style name:" :style-name style-name: none]
                    ]
                    styles [
                        v: first specs specs: next specs
                        if all [word? :v value? v] [v: get v]
                        either block? :v [append sheet v] [vid-report "Expected a style sheet:" :v]
                    ]
                    size [
                        v: first specs specs: next specs
                        either pair? v [pane-size: v] [vid-report "Expected position or size:" :v]
                    ]
                    backcolor [pane-face/color: first specs specs: next specs]
                    backeffect [pane-face/effect: first specs specs: next specs]
                    do [v: first specs specs: next specs if block? v [do v]]
                ] [
                    either face: get-style/styles v sheet [
                        result: gather-facets specs sheet get in face 'words
                        specs: second result
                        either style-name [
                            face: own-parts make face []
                            face/style: style-name
                            face: apply-facets face first result
                            repend sheet [style-name face]
                            style-name: none
                        ] [
                            face: own-parts make face []
                            face/style: v
                            face/offset: at-pos
                            face/facets: first result
                            face: apply-facets face first result
                            face/parent-face: pane-face
                            if block? face/init [do face/init]
                            auto-size face
                            if not keep [face/facets: none]
                            if var [set var face face/var: to-word var var: none]
                            append pane-face/pane face
                            ; A backdrop fills the pane behind the others, wherever it is named.
                            if not flag-face? face backdrop [
                                extent: max extent face/offset + face/size
                                line-max: max line-max face/offset + face/size
                                placed: true
                                at-pos: either way = 'below [
                                    as-pair face/offset/x face/offset/y + face/size/y + space/y
                                ] [
                                    as-pair face/offset/x + face/size/x + space/x face/offset/y
                                ]
                            ]
                            if all [
                                pane-size system/view/VID/verbose
                                not within? face/offset 0x0 pane-size
                            ] [vid-report "Face offset outside the pane:" face/offset]
                        ]
                    ] [vid-report "Unknown word or style:" v]
                ]
            ]
            true [vid-report "Misplaced item:" :v]
        ]
    ]
    pane-face/size: any [pane-size extent + org]
    fill-backdrops pane-face
    readable-texts pane-face sheet
    if offset [pane-face/offset: where]
    if tight [pane-face/offset: 0x0]
    pane-face
]

; A position argument: an integer along the direction, or a pair.
layout-position: func [arg way [word!]] [
    either integer? arg [
        either way = 'below [as-pair 0 arg] [as-pair arg 0]
    ] [
        either pair? arg [arg] [vid-report "Expected position or size:" :arg none]
    ]
]

; Backdrops go behind the other faces and fill the pane inside its edge.
fill-backdrops: func [pane-face [object!]] [
    foreach face copy pane-face/pane [
        if flag-face? face backdrop [
            face/offset: 0x0
            face/size: pane-face/size - edge-size? pane-face
            remove find pane-face/pane face
            insert head pane-face/pane face
        ]
    ]
]

; Relative luminance of a colour, 0.0 to 1.0, for contrast ratios.
luminance?: func [c [tuple!] /local l] [
    l: func [v] [power v / 255 2.2]
    (0.2126 * l c/1) + (0.7152 * l c/2) + (0.0722 * l c/3)
]

contrast?: func [a [tuple!] b [tuple!] /local x y] [
    x: 0.05 + luminance? a  y: 0.05 + luminance? b
    (max x y) / (min x y)
]

; Text left in its style's colour over a backdrop it cannot be read on
; (a dark label on a dark backdrop) takes a light tint of that colour.
readable-texts: func [pane-face [object!] sheet [block!] /local under style c light] [
    under: pane-face/color
    foreach face pane-face/pane [
        if all [object? face flag-face? face backdrop] [
            if any [image? face/image face/effect] [exit]
            under: face/color
        ]
    ]
    if any [not tuple? under pane-face/effect] [exit]
    foreach face pane-face/pane [
        if all [
            object? face
            none? face/color
            object? face/font
            tuple? c: face/font/color
            word? face/style
            style: get-style/styles face/style sheet
            object? style/font
            c = style/font/color
        ] [
            light: 255.255.255 - (255.255.255 - c / 4)
            if (contrast? light under) > contrast? c under [face/font/color: light]
        ]
    ]
]

next-tab: func [where [pair!] tabs way [word!] /local stop] [
    either pair? tabs [
        either way = 'below [
            as-pair where/x where/y + tabs/y - (where/y // tabs/y)
        ] [
            as-pair where/x + tabs/x - (where/x // tabs/x) where/y
        ]
    ] [
        either block? tabs [
            foreach t tabs [
                stop: either integer? t [t] [either way = 'below [t/y] [t/x]]
                if stop > either way = 'below [where/y] [where/x] [
                    return either way = 'below [as-pair where/x stop] [as-pair stop where/y]
                ]
            ]
            where
        ] [where]
    ]
]
