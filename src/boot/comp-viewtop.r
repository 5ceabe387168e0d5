Tovra [
    Title: "View Desktop"
    Name: viewtop
    Version: 1.36.0
    Date: 13-Dec-2026
]

; The desktop layer of the graphical editions, written over the face
; object and the View functions: named colours, helpers on faces, the cache
; of files fetched from the network, the layout dialect with its master
; styles, the requesters and the desktop.  Everything that draws is left to
; show and the effect pipeline; this script only makes and arranges faces.

;-- Named colours ------------------------------------------------------------

black: 0.0.0  coal: 64.64.64  gray: 128.128.128  pewter: 170.170.170
silver: 192.192.192  snow: 240.240.240  white: 255.255.255  blue: 0.0.255
green: 0.255.0  cyan: 0.255.255  red: 255.0.0  yellow: 255.255.0
magenta: 255.0.255  navy: 0.0.128  leaf: 0.128.0  teal: 0.128.128
maroon: 128.0.0  olive: 128.128.0  purple: 128.0.128  orange: 255.150.10
oldrab: 72.72.16  brown: 139.69.19  coffee: 76.26.0  sienna: 160.82.45
crimson: 220.20.60  violet: 72.0.90  brick: 178.34.34  pink: 255.164.200
gold: 255.205.40  tan: 222.184.135  beige: 255.228.196  ivory: 255.255.240
linen: 250.240.230  khaki: 179.179.126  tovrolor: 142.128.110
wheat: 245.222.129  aqua: 40.100.130  forest: 0.48.0  water: 80.108.142
papaya: 255.80.37  sky: 164.200.255  mint: 100.136.116  tovblue: 38.58.108
base-color: 200.200.200  yello: 255.240.120

;-- The style prototype ------------------------------------------------------

vid-face: make face [
    state: access: style: action: alt-action: facets: related: words: none
    colors: texts: images: file: var: keycode: reset: styles: init: none
    multi: blinker: pane-size: dirty?: help: user-data: flags: doc: none
]

blank-face: make vid-face [
    edge: font: para: feel: image: color: text: effect: none
]

;-- Helpers on faces ---------------------------------------------------------

edge-size?: func ["Total size of a face's edge (both sides)." face [object!]] [
    either all [object? face/edge pair? face/edge/size] [face/edge/size * 2] [0x0]
]

; The inner corner of a face: where its pane's offsets start.
inner-offset?: func [face [object!]] [
    either all [object? face/edge pair? face/edge/size] [face/edge/size] [0x0]
]

win-offset?: func ["Offset of a face within its window." face [object!] /local xy] [
    xy: 0x0
    while [
        all [
            object? face/parent-face
            not same? face/parent-face system/view/screen-face
        ]
    ] [
        face: face/parent-face
        xy: xy + face/offset + inner-offset? face
    ]
    xy
]

screen-offset?: func ["Offset of a face on the screen." face [object!] /local xy] [
    xy: face/offset
    while [object? face/parent-face] [
        face: face/parent-face
        xy: xy + face/offset + inner-offset? face
    ]
    xy
]

span?: func [
    "The smallest box around a pane's faces: a block of its offset and size."
    pane [block!] /local lo hi
] [
    foreach f pane [
        if object? f [
            lo: either lo [min lo f/offset] [f/offset]
            hi: either hi [max hi f/offset + f/size] [f/offset + f/size]
        ]
    ]
    either lo [reduce [lo hi - lo]] [reduce [0x0 0x0]]
]

confine: func [
    "Keeps an offset so that a box of the size stays inside an area."
    offset [pair!] size [pair!] origin [pair!] margin [pair!] "Far corner of the area"
] [
    max origin min offset margin - size
]

inside?: func ["True when p1 is at or above-left of p2 on both axes." p1 [pair!] p2 [pair!]] [
    found? all [p1/x <= p2/x p1/y <= p2/y]
]

outside?: func ["True when p1 is at or below-right of p2 on both axes." p1 [pair!] p2 [pair!]] [
    found? all [p1/x >= p2/x p1/y >= p2/y]
]

within?: func [
    "True when a point lies in the box of the offset and size."
    point [pair!] offset [pair!] size [pair!]
] [
    found? all [
        point/x >= offset/x point/y >= offset/y
        point/x < (offset/x + size/x) point/y < (offset/y + size/y)
    ]
]

brightness?: func ["Brightness of a colour, 0.0 to 1.0." color [tuple!]] [
    (0.3 * color/1 + (0.59 * color/2) + (0.11 * color/3)) / 255
]

overlap?: func ["True when the boxes of two faces overlap." f1 [object!] f2 [object!] /local a b] [
    a: f1/offset b: f2/offset
    found? all [
        a/x < (b/x + f2/size/x) b/x < (a/x + f1/size/x)
        a/y < (b/y + f2/size/y) b/y < (a/y + f1/size/y)
    ]
]

find-window: func ["The window face that holds a face." face [object!]] [
    while [
        all [
            object? face/parent-face
            not same? face/parent-face system/view/screen-face
        ]
    ] [face: face/parent-face]
    face
]

viewed?: func ["True when a face is in an open window." face [object!]] [
    found? find system/view/screen-face/pane find-window face
]

in-window?: func ["True when a face is in the given window." window [object!] face [object!]] [
    same? window find-window face
]

insert-event-func: func [
    "Adds a function run on every window event before the faces see it."
    fn [block! function!] "A function of face and event, or its body"
] [
    if block? :fn [fn: func [face event] fn]
    insert system/view/screen-face/feel/event-funcs :fn
    :fn
]

remove-event-func: func ["Removes an event function." fn [function!]] [
    remove find system/view/screen-face/feel/event-funcs :fn
]

center-face: func [
    "Centres a face on the screen or in another face."
    face [object!] /with wface [object!]
] [
    wface: any [wface system/view/screen-face]
    face/offset: max 0x0 wface/size - face/size / 2
    if with [face/offset: face/offset + screen-offset? wface]
    face
]

flag-face: func ["Sets a flag of a face." face [object!] 'flag [word!]] [
    if none? face/flags [face/flags: copy []]
    if not find face/flags flag [append face/flags flag]
]

deflag-face: func ["Clears a flag of a face." face [object!] 'flag [word!]] [
    if block? face/flags [remove find face/flags flag]
]

flag-face?: func ["True when a face has the flag." face [object!] 'flag [word!]] [
    found? all [in face 'flags block? face/flags find face/flags flag]
]

; Every face of a tree, depth first, the given face included.
foreach-face-in: func [face [object!] body [block!] /local visit] [
    visit: func [f [object!]] [
        do func [face] body f
        if block? f/pane [foreach sub f/pane [if object? sub [visit sub]]]
        if object? f/pane [visit f/pane]
    ]
    visit face
]

clear-fields: func ["Empties the text of every field of a panel." panel [object!]] [
    foreach-face-in panel [
        if all [in face 'flags flag-face? face field string? face/text] [
            clear face/text
            face/line-list: none
        ]
    ]
    show panel
]

find-key-face: func [
    "The face of a tree whose key is the given one."
    face [object!] keycode [char! word!] /local found
] [
    foreach-face-in face [
        if all [
            not found in face 'keycode
            any [keycode = face/keycode all [block? face/keycode find face/keycode keycode]]
        ] [found: face]
    ]
    found
]

do-face: func ["Runs a face's action." face [object!] value] [
    if function? get in face 'action [face/action face value]
]

do-face-alt: func ["Runs a face's alternate action." face [object!] value] [
    either function? get in face 'alt-action [face/alt-action face value] [do-face face value]
]

; The font, para and edge objects are shared between a style and its faces
; until one of them changes: these copy before setting.
set-font: func ["Sets a font field of a face." face [object!] 'word [word!] value] [
    face/font: make face/font []
    set in face/font word value
]

set-para: func ["Sets a para field of a face." face [object!] 'word [word!] value] [
    face/para: make face/para []
    set in face/para word value
]

set-edge: func ["Sets an edge field of a face." face [object!] 'word [word!] value] [
    face/edge: make face/edge []
    set in face/edge word value
]

scroll-para: func [
    "Scrolls a text face by the position of a scroller face."
    tface [object!] sface [object!] /local visible total
] [
    if not string? tface/text [exit]
    visible: tface/size - edge-size? tface
    total: either value? 'size-text [size-text tface] [visible]
    tface/para: make tface/para []
    tface/para/scroll/y: negate to-integer (max 0 total/y - visible/y) * any [sface/data 0]
    show tface
]

dump-pane: func ["Prints the faces of a pane." face [object!] /local depth show-tree] [
    show-tree: func [f d] [
        print [head insert/dup copy "" "  " d any [f/style f/type] f/offset f/size mold f/text]
        if block? f/pane [foreach sub f/pane [if object? sub [show-tree sub d + 1]]]
    ]
    show-tree face 0
]

inform: func [
    "Shows a modal panel and waits until it is closed."
    panel [object!] /offset where [pair!] /title ttl [string!] /timeout time
] [
    panel/text: copy any [ttl "Dialog"]
    panel/offset: either offset [where] [center-face panel panel/offset]
    show-popup panel
    either time [wait time hide-popup/timeout] [wait []]
]

;-- The cache of files fetched from the network --------------------------------

; A URL's file in the cache: the public folder under the view root, then the
; host, the path and the target.  Dot segments are resolved first and never
; climb out of the host's folder, so no URL names a file outside the cache.
path-thru: func [
    "The local cache file of a URL (none when it has no host)."
    url [url! file!] /local parts host out
] [
    if file? url [return url]
    parts: decode-url url
    host: parts/host
    if any [
        none? host empty? host find ["." ".."] host
        find host "/" find host "\"
    ] [return none]
    if parts/port-id [host: rejoin [host "-" parts/port-id]]
    out: copy []
    foreach s parse rejoin [any [parts/path ""] any [parts/target ""]] "/" [
        case [
            any [empty? s s = "."] []
            s = ".." [if not empty? out [remove back tail out]]
            find s "\" [return none]
            true [append out s]
        ]
    ]
    if empty? out [append out "index"]
    to-file rejoin [view-root %public/ host "/" out/1 rejoin-path next out]
]

; The rest of a path's segments, each after a slash.
rejoin-path: func [segments [block!] /local out] [
    out: copy ""
    foreach s segments [append append out "/" s]
    out
]

exists-thru?: func ["True when a URL's file is in the cache." url [url! file!] /local file] [
    all [file: path-thru url exists? file]
]

read-net: func [
    "Reads a URL as binary, showing progress through a callback."
    url [url!] /progress callback "Called with the total and the bytes so far"
    /local data
] [
    if error? try [data: read/binary url] [return none]
    if progress [callback length? data length? data]
    data
]

read-thru: func [
    "Reads a URL through the local cache; none on error."
    url [url! file!]
    /progress callback "Called with the total and the bytes so far"
    /update "Fetch it again even when cached"
    /expand "Decompress it after the transfer"
    /check info "Version, checksum, date or size the cached copy must match"
    /to local-file [file!] "Where to keep it"
    /local file data stale
] [
    if file? url [return attempt [read/binary url]]
    file: any [local-file path-thru url]
    if none? file [return none]
    stale: any [update not exists? file]
    if all [check not stale] [stale: not cached-matches? attempt [read/binary file] file info]
    if not stale [return attempt [read/binary file]]
    data: either progress [read-net/progress url :callback] [read-net url]
    if none? data [return none]
    if expand [if error? try [data: decompress data] [return none]]
    if error? try [
        make-dir/deep first split-path file
        write/binary file data
    ] [return none]
    data
]

; /check info: a tuple is a version (of the script's header), an integer a
; size, a date a modification date, a binary a checksum.
cached-matches?: func [data [binary! none!] file [file!] info /local hdr] [
    if none? data [return false]
    foreach item compose [(info)] [
        case [
            tuple? item [
                if not all [
                    hdr: attempt [first load/header to string! data]
                    object? hdr
                    hdr/version = item
                ] [return false]
            ]
            integer? item [if item <> length? data [return false]]
            date? item [if item > modified? file [return false]]
            binary? item [if item <> checksum/secure data [return false]]
        ]
    ]
    true
]

load-thru: func [
    "Loads a URL through the local cache; none on error."
    url [url! file!] /update /binary "Keep it binary" /local data
] [
    data: either update [read-thru/update url] [read-thru url]
    if none? data [return none]
    either binary [data] [attempt [load to string! data]]
]

do-thru: func ["Runs a script from a URL through the local cache." url [url! file!] /update /local data] [
    data: either update [read-thru/update url] [read-thru url]
    if none? data [return none]
    do to string! data
]

launch-thru: func ["Launches a script from a URL through the local cache." url [url! file!] /update /local file] [
    if none? either update [read-thru/update url] [read-thru url] [return none]
    if file: path-thru url [launch file]
]

image-cache: []

cached-image: func [
    "Loads an image through the cache, keeping it for later calls."
    image-file [file! url!] /update /clear "Empties the image cache" /local image
] [
    if clear [system/words/clear image-cache]
    if all [not update image: select image-cache image-file] [return image]
    image: either url? image-file [
        attempt [load either update [read-thru/update image-file] [read-thru image-file]]
    ] [attempt [load image-file]]
    if image? image [repend image-cache [image-file image]]
    image
]

request-download: func [
    "Fetches a URL into the cache, showing a progress line; none on error."
    url [url!] /to local-file [file!] /local data
] [
    data: either to [read-thru/update/to url local-file] [read-thru/update url]
    if data [flash/timeout reform ["Downloaded" length? data "bytes"] 0:00:01]
    data
]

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
auto-size: func [face [object!] /local ts] [
    if all [pair? face/size any [face/size/x < 0 face/size/y < 0]] [
        ts: text-extent face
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
            not word? :v ['value]
            all [block? own-words find own-words v] ['flag]
            find system/view/VID/dialect-words v ['end]
            get-style/styles v sheet ['end]
            any [find system/view/VID/facet-words v v = 'with] ['argument]
            find system/view/VID/flag-words v ['flag]
            value? v ['named]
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
    if block? extra [face: make face extra]
    face
]

; An action block becomes a function of the face and its value.
as-action: func [body [block! function!]] [
    either block? :body [func [face value] body] [:body]
]

text-style?: func [face [object!]] [flag-face? face text]

set-facet: func [face [object!] word [word!] value] [
    switch word [
        edge [face/edge: either block? value [make any [face/edge make face/edge []] value] [value]]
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
        wrap [face/para/wrap?: true]
        no-wrap [face/para/wrap?: false]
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

;-- Focus and text editing ------------------------------------------------------

; Fields and areas edit their text while focal.  The faces that press
; (buttons, checks and the like) carry the `tabbed` and `press` flags: Tab
; reaches them and Space or Return press the focal one.  A face that Tab
; reaches but that edits no text has no caret in its text: the caret is a
; string of its own (keys only reach a focal face while the caret is a
; string) and its edge shows the focus.
text-face?: func [face] [all [object? face flag-face? face field]]
pressable?: func [face] [all [object? face flag-face? face press]]

focus-color: 0.90.200
focus-marked: none   ; the pressable focal face and the edge it had

mark-focus: func [face [object!]] [
    set 'focus-marked reduce [face face/edge]
    face/edge: make any [face/edge make system/standard/face/edge [size: 1x1 effect: none]] [
        color: focus-color
    ]
]

unmark-focus: func [/local face] [
    if block? focus-marked [
        face: first focus-marked
        face/edge: second focus-marked
        set 'focus-marked none
        if viewed? face [show face]
    ]
]

unselect: does [system/view/highlight-start: system/view/highlight-end: none]

; Makes a face focal; the face that had the keyboard is drawn again, so
; that only one caret shows.
take-focus: func [face [object!] /local old] [
    old: system/view/focal-face
    unmark-focus
    system/view/focal-face: face
    unselect
    if all [object? old not same? old face viewed? old] [show old]
]

focus: func ["Gives a face the keyboard, with the caret at its text's end." face [object!]] [
    take-focus face
    either all [flag-face? face tabbed not text-face? face] [
        system/view/caret: copy ""
        mark-focus face
    ] [
        if not string? face/text [face/text: either face/text [form face/text] [copy ""]]
        system/view/caret: tail face/text
        if text-face? face [scroll-to-caret face]
    ]
    show face
]

unfocus: func ["Takes the keyboard from the focal face." /local face] [
    face: system/view/focal-face
    unmark-focus
    system/view/focal-face: system/view/caret: none
    unselect
    if object? face [show face]
]

; The faces of a window that Tab visits, in layout order.
tab-faces: func [window [object!] /local faces] [
    faces: copy []
    foreach-face-in window [if all [flag-face? face tabbed face/show?] [append faces face]]
    faces
]

; The next (or previous) face of the window that takes the keyboard; the
; first (or last) when the face is not one of them.
tab-face: func [face [object!] /back /local faces at] [
    faces: tab-faces find-window face
    if empty? faces [return face]
    either at: find faces face [
        either back [either head? at [last faces] [first skip at -1]] [
            either tail? next at [first faces] [first next at]
        ]
    ] [either back [last faces] [first faces]]
]

; A window (or requester) that opens gives its first field the keyboard;
; a requester without one gives it to its default button.
focus-first: func [window [object!] /button /local faces found] [
    faces: tab-faces window
    foreach f faces [if all [not found text-face? f] [found: f]]
    if all [button not found] [found: any [find-key-face window #"^M" first faces]]
    if object? found [focus found]
]

; The selection of the focal face as its two ends in order, or none.
selection?: func [/local a b] [
    a: system/view/highlight-start
    b: system/view/highlight-end
    if not all [string? a string? b same? head a head b (index? a) <> index? b] [return none]
    either (index? a) < index? b [reduce [a b]] [reduce [b a]]
]

; Removes the selected text; answers where it was (the new caret).
cut-selection: func [sel [block!]] [
    unselect
    remove/part sel/1 (index? sel/2) - index? sel/1
]

; A hidden (password) field gives nothing to the clipboard.
copy-selection: func [face [object!] sel [block!]] [
    if not flag-face? face hide [write clipboard:// copy/part sel/1 sel/2]
]

; The clipboard's text as the face takes it: one line in a field.
clipboard-text: func [face [object!] /local text] [
    text: attempt [read clipboard://]
    if not string? text [return none]
    if not flag-face? face return-inserts [text: replace/all copy text newline " "]
    text
]

; The area inside a face's edge, origin and margin, where its text lies:
; its top-left and bottom-right corners, in the face's coordinates.
text-box: func [face [object!] /local e p] [
    e: inner-offset? face
    p: face/para
    reduce [
        e + any [all [object? p pair? p/origin p/origin] 0x0]
        face/size - e - any [all [object? p pair? p/margin p/margin] 0x0]
    ]
]

line-height: func [face [object!] at [string!] /local info] [
    info: attempt [textinfo face system/view/line-info at]
    any [all [object? info pair? info/size info/size/y > 0 info/size/y] 16]
]

; Keeps a scroll within the text: a text that fits again moves back home.
clamp-scroll: func [face [object!] sc [pair!] /local box total] [
    box: text-box face
    total: size-text face
    as-pair
        min 0 max sc/x min 0 box/2/x - box/1/x - total/x - 2
        min 0 max sc/y min 0 box/2/y - box/1/y - total/y
]

; Moves the focal face's text (its para/scroll) so that the caret shows:
; a field sideways, an area up and down.
scroll-to-caret: func [face [object!] /local caret at box sc h] [
    caret: system/view/caret
    if not all [object? face/para string? caret string? face/text same? head caret head face/text] [exit]
    if none? at: caret-to-offset face caret [exit]
    sc: any [all [pair? face/para/scroll face/para/scroll] 0x0]
    box: text-box face
    either flag-face? face return-inserts [
        h: line-height face caret
        if at/y < box/1/y [sc/y: sc/y + box/1/y - at/y]
        if at/y + h > box/2/y [sc/y: sc/y - (at/y + h - box/2/y)]
    ] [
        if at/x < box/1/x [sc/x: sc/x + box/1/x - at/x]
        if at/x + 2 > box/2/x [sc/x: sc/x - (at/x + 2 - box/2/x)]
    ]
    set-scroll face clamp-scroll face sc
]

; A para may be shared with the style or other faces: the face gets its own
; before its scroll changes.
set-scroll: func [face [object!] sc [pair!]] [
    if sc <> face/para/scroll [
        face/para: make face/para []
        face/para/scroll: sc
    ]
]

; The wheel (or page keys) move an area's text by lines or pages.
scroll-text: func [face [object!] action [word!] amount [integer!] /local box step sc] [
    if not all [object? face/para string? face/text] [exit]
    box: text-box face
    step: either action = 'scroll-page [box/2/y - box/1/y] [line-height face face/text]
    sc: any [all [pair? face/para/scroll face/para/scroll] 0x0]
    set-scroll face clamp-scroll face sc - as-pair 0 amount * step
    show face
]

; Where a moving key takes the caret; none for other keys.
caret-moved: func [face [object!] event caret [string!] /local key area? sel] [
    key: event/key
    area?: flag-face? face return-inserts
    ; Without Shift an arrow first leaves the selection at its end.
    if all [sel: selection? not event/shift find [left right] key] [
        return either key = 'left [sel/1] [sel/2]
    ]
    switch key [
        left [either head? caret [caret] [back caret]]
        right [either tail? caret [caret] [next caret]]
        home [either all [area? not event/control] [line-edge face caret false] [head caret]]
        end [either all [area? not event/control] [line-edge face caret true] [tail caret]]
        up down page-up page-down [caret-by-line face caret key]
    ]
]

; The start (or end, before its line feed) of the caret's line.
line-edge: func [face [object!] caret [string!] end? [logic!] /local info at] [
    info: attempt [textinfo face system/view/line-info caret]
    if not all [object? info string? info/start] [return caret]
    if not end? [return info/start]
    at: skip info/start info/num-chars
    if all [not head? at #"^/" = first back at] [at: back at]
    at
]

; The caret a line (or a page) up or down, at the same x where it can.
caret-by-line: func [face [object!] caret [string!] key [word!] /local at h box dy] [
    if none? at: caret-to-offset face caret [return caret]
    h: line-height face caret
    box: text-box face
    dy: switch key [
        up [-1]
        down [h + 1]
        page-up [1 - (box/2/y - box/1/y)]
        page-down [h + box/2/y - box/1/y]
    ]
    any [offset-to-caret face at + as-pair 0 dy caret]
]

; Return in a field runs its action, then the window's default button
; (unless the action closed the window).
enter-field: func [face [object!] /local window shown? default] [
    window: find-window face
    shown?: viewed? window
    do-face face face/text
    if all [
        any [not shown? viewed? window]
        default: find-key-face window #"^M"
        not same? default face
    ] [do-face default #"^M"]
]

; An editing key (a character) at the caret; answers the new caret, or
; none when the key did its work elsewhere.
edit-char: func [face [object!] key [char!] event caret [string!] /local sel text] [
    sel: selection?
    switch/default key [
        #"^A" [
            system/view/highlight-start: head caret
            system/view/highlight-end: caret: tail caret
        ]
        #"^C" [if sel [copy-selection face sel]]
        #"^X" [if sel [copy-selection face sel caret: cut-selection sel]]
        #"^V" [
            if text: clipboard-text face [
                if sel [caret: cut-selection sel]
                caret: insert caret text
            ]
        ]
        #"^H" [caret: case [sel [cut-selection sel] head? caret [caret] true [remove back caret]]]
        #"^~" [either sel [caret: cut-selection sel] [if not tail? caret [remove caret]]]
        #"^M" [
            if not flag-face? face return-inserts [
                system/view/caret: caret
                enter-field face
                return none
            ]
            if sel [caret: cut-selection sel]
            caret: insert caret newline
        ]
        #"^-" [
            if flag-face? face tabbed [
                system/view/caret: caret
                focus either event/shift [tab-face/back face] [tab-face face]
                return none
            ]
            if sel [caret: cut-selection sel]
            caret: insert caret tab
        ]
    ] [
        if all [key >= #" " not event/control] [
            if sel [caret: cut-selection sel]
            caret: insert caret key
        ]
    ]
    caret
]

; A key for the focal field or area: moving keys move the caret (with
; Shift, the end of the selection), the others edit.
edit-text: func [face [object!] event /local key caret moved] [
    caret: system/view/caret
    if not string? caret [exit]
    key: event/key
    if all [event/shift key = 'insert] [key: #"^V"]
    either moved: caret-moved face event caret [
        either event/shift [
            if not selection? [system/view/highlight-start: caret]
            system/view/highlight-end: moved
        ] [unselect]
        caret: moved
    ] [
        if not char? key [exit]
        if none? caret: edit-char face key event caret [exit]
    ]
    system/view/caret: caret
    face/line-list: none
    if in face 'dirty? [face/dirty?: true]
    scroll-to-caret face
    show face
]

; A click puts the caret where it lands (with Shift, it extends the
; selection) and starts a selection that a drag extends.  A field takes
; the point on its line whatever its height.
caret-at: func [face [object!] xy [pair!] /local top] [
    if all [
        not flag-face? face return-inserts
        top: caret-to-offset face head face/text
    ] [xy/y: top/y + 1]
    offset-to-caret face xy
]

click-text: func [face [object!] event /local caret] [
    if not string? face/text [face/text: either face/text [form face/text] [copy ""]]
    caret: any [caret-at face event/offset tail face/text]
    either all [event/shift same? face system/view/focal-face string? system/view/caret] [
        if not selection? [system/view/highlight-start: system/view/caret]
    ] [
        take-focus face
        system/view/highlight-start: caret
    ]
    system/view/highlight-end: system/view/caret: caret
    scroll-to-caret face
    show face
]

drag-text: func [face [object!] event /local caret] [
    if not all [same? face system/view/focal-face string? system/view/highlight-start] [exit]
    if caret: caret-at face event/offset [
        system/view/highlight-end: system/view/caret: caret
        scroll-to-caret face
        show face
    ]
]

;-- Keys and the wheel in a layout's window --------------------------------------

; What a layout's window does with an event before its faces see it.
pointer-at: none   ; the window and offset of the pointer's last move

window-detect: func [window [object!] event] [
    switch event/type [
        move down [set 'pointer-at reduce [window event/offset]]
        key [return window-key window event]
        scroll-line scroll-page [return window-wheel window event]
    ]
    event
]

; Keys the focal field or area uses itself: typing, the editing and moving
; keys, Return (an area's new line, a field's action); with Ctrl, its
; clipboard keys and the moves to either end.
field-keeps-key?: func [event /local key] [
    key: event/key
    found? either event/control [
        any [find [#"^A" #"^C" #"^X" #"^V"] key find [home end left right] key]
    ] [
        any [
            all [char? key any [key >= #" " find [#"^H" #"^M" #"^-"] key]]
            find [left right up down home end page-up page-down] key
            all [key = 'insert event/shift]
        ]
    ]
]

; Tab moves the focus (Shift+Tab back); Space and Return press a focal
; button or check; a key the focal field or area uses stays with it; any
; other key runs the face whose shortcut it is (the default button takes
; Return, the cancel button Escape) and is swallowed.  Escape with no such
; face closes a requester.
window-key: func [window [object!] event /local focal key target] [
    focal: system/view/focal-face
    if not all [object? focal in-window? window focal] [focal: none]
    key: event/key
    if all [key = #"^-" not event/control any [none? focal flag-face? focal tabbed]] [
        either focal [focus either event/shift [tab-face/back focal] [tab-face focal]] [
            target: tab-faces window
            if not empty? target [focus either event/shift [last target] [first target]]
        ]
        return none
    ]
    if all [pressable? focal not event/control find [#" " #"^M"] key] [
        press-face focal event
        return none
    ]
    if all [text-face? focal field-keeps-key? event] [return event]
    if all [
        target: any [
            find-key-face window key
            all [key = #"^[" find-key-face window 'escape]
            ; Ctrl with a letter arrives as a control character.
            all [event/control char? key key < #" " find-key-face window to char! 96 + to integer! key]
        ]
        get in target 'action
    ] [
        do-face target key
        return none
    ]
    if all [key = #"^[" find system/view/pop-list window] [
        hide-popup
        return none
    ]
    event
]

; Space or Return on a focal button or check does what a click does.
press-face: func [face [object!] event /local engage] [
    if not object? face/feel [exit]
    engage: get in face/feel 'engage
    if not function? :engage [exit]
    engage face 'down event
    engage face 'up event
]

; The wheel scrolls the area under the pointer, else the focal area; other
; faces get it as before.
window-wheel: func [window [object!] event /local area] [
    area: all [block? pointer-at same? window first pointer-at area-at window second pointer-at]
    if none? area [
        area: system/view/focal-face
        if not all [object? area flag-face? area return-inserts in-window? window area] [return event]
    ]
    scroll-text area event/type event/offset/y
    none
]

; The innermost shown area of a window under a point.
area-at: func [window [object!] xy [pair!] /local found] [
    foreach-face-in window [
        if all [flag-face? face return-inserts face/show? within? xy win-offset? face face/size] [found: face]
    ]
    found
]

;-- Feels of the master styles -------------------------------------------------

button-feel: make face/feel [
    redraw: func [face act pos] [
        if all [object? face/edge face/edge/effect <> 'nubs] [
            face/edge/effect: either face/state ['ibevel] ['bevel]
        ]
    ]
    engage: func [face action event] [
        switch action [
            down alt-down [face/state: true show face]
            up [if face/state [face/state: false show face do-face face face/text]]
            alt-up [if face/state [face/state: false show face do-face-alt face face/text]]
            over [if not face/state [face/state: true show face]]
            away [if face/state [face/state: false show face]]
        ]
    ]
]

toggle-feel: make button-feel [
    redraw: func [face act pos] [
        if object? face/edge [face/edge/effect: either face/data ['ibevel] ['bevel]]
        ; One text serves both states.
        if all [block? face/texts not empty? face/texts] [
            face/text: either face/data [any [pick face/texts 2 first face/texts]] [first face/texts]
        ]
    ]
    engage: func [face action event] [
        if find [down alt-down] action [
            face/data: not face/data
            if face/related [deselect-related face]
            show face
            either action = 'down [do-face face face/data] [do-face-alt face face/data]
        ]
    ]
]

check-feel: make toggle-feel [
    redraw: func [face act pos] [
        face/effect: either face/data [[cross 20.20.20]] [none]
    ]
]

radio-feel: make check-feel [
    redraw: func [face act pos] [face/effect: either face/data [[oval 20.20.20]] [none]]
    engage: func [face action event] [
        if action = 'down [
            face/data: true
            deselect-related face
            show face
            do-face face true
        ]
    ]
]

; Radios of a group (the same `of` word, or the same pane without one) are
; mutually exclusive.
deselect-related: func [face [object!]] [
    if block? get in face/parent-face 'pane [
        foreach other face/parent-face/pane [
            if all [
                object? other
                not same? other face
                flag-face? other radio
                other/related = face/related
                other/data
            ] [other/data: false show other]
        ]
    ]
]

rotary-feel: make button-feel [
    engage: func [face action event /local n] [
        if find [down alt-down] action [
            if all [block? face/texts not empty? face/texts] [
                n: length? face/texts
                face/data: 1 + ((any [face/data 1]) - 1 + (either action = 'down [1] [n - 1]) // n)
                face/text: pick face/texts face/data
            ]
            show face
            do-face face face/text
        ]
    ]
]

field-feel: make face/feel [
    engage: func [face action event] [
        switch action [
            down [click-text face event]
            over away [drag-text face event]
            key [edit-text face event]
        ]
    ]
]

; Images, boxes, icons and texts run their action on a click (the
; alternate action on a right click), with their data or text as the value.
click-feel: make face/feel [
    engage: func [face action event] [
        switch action [
            down alt-down [face/state: action]
            up [if face/state = 'down [face/state: none do-face face any [face/data face/text]]]
            alt-up [if face/state = 'alt-down [face/state: none do-face-alt face any [face/data face/text]]]
            away [face/state: none]
        ]
    ]
]

sensor-feel: make face/feel [
    engage: func [face action event] [
        switch action [
            down [face/state: true]
            up [if face/state [do-face face none] face/state: false]
            away [face/state: false]
        ]
    ]
]

; A slider's knob is square, as thick as the slider, unless the slider
; has a ratio (a scroller over a longer content): then it is that share of
; the length.
knob-size: func [face [object!] /local room thick along] [
    room: face/size - edge-size? face
    either face/size/x > face/size/y [
        thick: max 1 room/y - 2
        along: either number? get in face 'ratio [to-integer room/x * max 0.0 min 1.0 face/ratio] [thick]
        as-pair min room/x max 10 along thick
    ] [
        thick: max 1 room/x - 2
        along: either number? get in face 'ratio [to-integer room/y * max 0.0 min 1.0 face/ratio] [thick]
        as-pair thick min room/y max 10 along
    ]
]

; Moves a slider's knob to a point of its inner area and runs its action.
slide-to: func [face [object!] at [pair!] /local knob room] [
    knob: first face/pane
    knob/size: knob-size face
    room: face/size - knob/size - edge-size? face
    at: at - (knob/size / 2)
    face/data: max 0.0 min 1.0 either face/size/x > face/size/y [
        either room/x > 0 [at/x / room/x] [0.0]
    ] [
        either room/y > 0 [at/y / room/y] [0.0]
    ]
    show face
    do-face face face/data
]

; Sizes a slider's knob and puts it where its data says.
place-knob: func [face [object!] /local knob room] [
    if not all [block? face/pane object? first face/pane] [exit]
    knob: first face/pane
    knob/size: knob-size face
    room: face/size - knob/size - edge-size? face
    knob/offset: either face/size/x > face/size/y [
        as-pair to-integer (max 0 room/x) * any [face/data 0] 1
    ] [
        as-pair 1 to-integer (max 0 room/y) * any [face/data 0]
    ]
]

slider-feel: make face/feel [
    redraw: func [face act pos] [place-knob face]
    engage: func [face action event] [
        if find [down over away] action [slide-to face event/offset - inner-offset? face]
    ]
]

; The knob hands its events to the slider, at the slider's coordinates.
knob-feel: make face/feel [
    engage: func [face action event] [
        if find [down over away] action [slide-to face/parent-face event/offset + face/offset]
    ]
]

; A text list shows as many rows as fit, one face per row, and a scroller
; when its lines do not all fit.  `sn` counts the lines scrolled past;
; `picked` (also its `data`) is the block of chosen lines, control adding
; to it; the action gets the line clicked or reached with the arrow keys.
; A click gives the list the keyboard and the wheel.  A row hands its
; events to the list's feel, naming the line it shows in `hit`.
list-row-feel: make face/feel [
    engage: func [face action event /local lst] [
        lst: face/parent-face
        lst/hit: face/user-data + lst/sn
        lst/feel/engage lst action event
        lst/hit: none
    ]
]

list-feel: make face/feel [
    redraw: func [face act pos] [fill-list face]
    engage: func [face action event /local n] [
        n: any [face/pick-n 0]
        switch action [
            down alt-down [
                take-keys face
                if all [face/hit face/hit <= length? face/texts] [pick-line face face/hit event/control]
            ]
            key [
                if all [event/key = 'up n > 1] [pick-line face n - 1 false]
                if all [event/key = 'down n < length? face/texts] [pick-line face n + 1 false]
            ]
            scroll-line [scroll-list face event/offset/y]
            scroll-page [scroll-list face event/offset/y * face/rows]
        ]
    ]
]

take-keys: func [face [object!]] [
    if not same? face system/view/focal-face [
        unfocus
        system/view/focal-face: face
        system/view/caret: copy ""
    ]
]

scroll-list: func [face [object!] lines [integer!]] [
    face/sn: face/sn + lines
    show face
]

pick-line: func [face [object!] n [integer!] add? /local line] [
    line: pick face/texts n
    if any [not add? not block? face/picked] [face/picked: copy []]
    either all [add? find face/picked line] [remove find face/picked line] [append face/picked line]
    face/data: face/picked
    face/pick-n: n
    ; The chosen line is brought into view.
    if n <= face/sn [face/sn: n - 1]
    if n > (face/sn + face/rows) [face/sn: n - face/rows]
    show face
    do-face face line
]

; The height of one line of a face's font.
list-line-height: func [face [object!] /local ts] [
    ts: attempt [
        size-text make blank-face [
            text: "Xg" size: 1000x1000 font: face/font
            para: make face/para [origin: 0x0 margin: 0x0 wrap?: false scroll: 0x0]
        ]
    ]
    either all [pair? ts ts/y > 0] [ts/y] [to-integer 1.3 * any [attempt [face/font/size] 12]]
]

build-list: func [face [object!] /local inner lh fnt par sc] [
    inner: face/size - edge-size? face
    lh: list-line-height face
    face/rows: max 1 to-integer inner/y / lh
    fnt: face/font
    par: make face/para [origin: 2x0 margin: 2x0 wrap?: false scroll: 0x0]
    face/pane: copy []
    repeat i face/rows [
        append face/pane make vid-face [
            offset: as-pair 0 i - 1 * lh size: as-pair inner/x lh
            color: none edge: none text: none feel: list-row-feel user-data: i
            font: make fnt [] para: par
        ]
    ]
    sc: make-face/size 'scroller as-pair 16 inner/y
    sc/offset: as-pair inner/x - 16 0
    sc/action: func [f v /local lst] [
        lst: f/parent-face
        lst/sn: to-integer 0.5 + (v * max 0 (length? lst/texts) - lst/rows)
        show lst
    ]
    append face/pane sc
    foreach f face/pane [f/parent-face: face]
    face/built-size: face/size
]

; A list's lines come from its texts or its data; nothing is picked yet.
list-init: func [face [object!]] [
    face/texts: any [all [block? face/texts face/texts] all [block? face/data copy face/data] copy []]
    face/text: none
    face/picked: face/data: copy []
    fill-list face
]

fill-list: func [face [object!] /local sc total line row inner] [
    if not block? face/texts [face/texts: copy []]
    ; A script may set either the picked block or the data.
    if all [block? face/data not same? face/data face/picked] [face/picked: face/data]
    if not block? face/picked [face/picked: copy []]
    face/data: face/picked
    ; The rows show the lines: the list itself draws no text (nor a caret).
    face/text: none
    if any [not block? face/pane face/built-size <> face/size] [build-list face]
    total: length? face/texts
    face/sn: max 0 min face/sn total - face/rows
    inner: face/size - edge-size? face
    sc: last face/pane
    sc/show?: total > face/rows
    sc/ratio: either total > 0 [face/rows / total] [1]
    sc/data: either total > face/rows [face/sn / (total - face/rows)] [0.0]
    place-knob sc
    repeat i face/rows [
        row: pick face/pane i
        line: pick face/texts face/sn + i
        row/text: either line [form line] [none]
        row/size/x: inner/x - either sc/show? [sc/size/x] [0]
        either all [line find face/picked line] [
            row/color: 38.58.108 row/font/color: 255.255.255
        ] [
            row/color: none row/font/color: face/font/color
        ]
    ]
]

anim-feel: make face/feel [
    engage: func [face action event] [
        if all [action = 'time block? face/images not empty? face/images] [
            face/data: either face/data [1 + (face/data // length? face/images)] [1]
            face/image: pick face/images face/data
            show face
        ]
    ]
]

;-- The master styles -----------------------------------------------------------

set-style 'face make vid-face [
    color: none
    edge: none
    flags: copy []
]
set-style 'blank-face make blank-face [flags: copy []]

stylize/master [
    image: face with [
            size: -1x-1 color: none feel: click-feel edge: none
            init: [
                if all [image? image any [size/x < 0 size/y < 0]] [size: image/size]
                if any [size/x < 0 size/y < 0] [size: 100x100]
                if image? image [effect: any [effect [fit]]]
            ]
        ]
    backdrop: image with [
            color: base-color
            flags: [backdrop]
            init: [
                if all [image? image] [effect: any [effect [fit]]]
                if object? parent-face [offset: 0x0 size: any [parent-face/size 100x100]]
            ]
        ]
    backtile: backdrop with [effect: [tile]]
    box: image with [size: 100x100 color: none]
    bar: blank-face with [size: 200x3 color: 120.120.120 edge: make face/edge [size: 1x1 effect: 'ibevel color: 140.140.140]]
    sensor: blank-face with [size: 20x20 feel: sensor-feel]
    key: sensor with [size: 0x0 show?: false]
    base-text: face with [
            size: -1x-1 color: none feel: click-feel
            font: make face/font [align: 'left valign: 'top color: 0.0.0 shadow: none]
            para: make face/para [origin: 2x2 margin: 2x2 wrap?: false]
            flags: [text]
        ]
    ; Dark enough to read on the default grey.
    vtext: base-text with [font: make font [color: 38.58.108 style: 'bold shadow: none]]
    text: vtext with [font: make font [color: 0.0.0 style: none shadow: none]]
    body: text with [para: make para [wrap?: true] size: 300x-1]
    txt: text
    banner: vtext with [font: make font [size: 24]]
    vh1: banner with [font: make font [size: 20]]
    vh: banner with [font: make font [size: 16]]
    vh2: vh
    vh3: vh with [font: make font [size: 14]]
    vh4: vh with [font: make font [size: 12]]
    label: vtext
    vlab: label with [size: 72x-1 font: make font [align: 'right]]
    lbl: text with [font: make font [style: 'bold]]
    lab: lbl with [size: 72x-1 font: make font [align: 'right]]
    title: body with [font: make font [size: 24 style: 'bold align: 'center]]
    h1: body with [font: make font [size: 20 style: 'bold]]
    h: body with [font: make font [size: 16 style: 'bold]]
    h2: h
    h3: h with [font: make font [size: 14]]
    h4: h with [font: make font [size: 12]]
    h5: h with [font: make font [size: 11]]
    ; A monospace face that draws every bracket and brace clearly.
    tt: txt with [font: make font [name: "monospace" size: 13]]
    code: tt with [font: make font [color: 0.0.128 style: 'bold]]
    button: face with [
            size: 100x24 color: 44.80.132
            font: make face/font [color: 255.255.255 style: 'bold shadow: 1x1]
            edge: make face/edge [size: 2x2 color: 110.120.130 effect: 'bevel]
            feel: button-feel
        ]
    check: button with [
            size: 16x16 color: 240.240.240 data: false
            edge: make edge [effect: 'ibevel color: 160.160.160]
            feel: check-feel
        ]
    check-mark: sensor with [
            size: 16x16 color: 240.240.240 data: false
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            feel: check-feel
        ]
    radio: check-mark with [feel: radio-feel flags: [radio]]
    check-line: base-text with [
            data: false
            marks: ["[x] " "[ ] "]
            feel: make check-feel [redraw: func [face act pos] [mark-line face]]
            ; Measured with the wider mark, so neither state cuts the label.
            init: [
                if not block? texts [texts: reduce [form any [text ""]]]
                text: rejoin [first marks line-label self]
            ]
        ]
    radio-line: check-line with [
            flags: [text radio]
            marks: ["(o) " "( ) "]
            feel: make radio-feel [redraw: func [face act pos] [mark-line face]]
        ]
    led: check with [size: 12x12 colors: [0.200.0 60.60.60] feel: make check-feel [
        redraw: func [face act pos /local colors] [
            colors: any [all [block? face/colors 2 <= length? face/colors face/colors] [0.200.0 60.60.60]]
            face/color: either face/data [first colors] [second colors]
        ]
    ]]
    arrow: button with [
            size: 20x20 data: 'up
            words: [up down left right]
            init: [
                effect: copy [arrow 255.255.255]
                if find [right down left] data [
                    append effect reduce ['rotate select [right 90 down 180 left 270] data]
                ]
            ]
        ]
    toggle: button with [data: false feel: toggle-feel]
    rotary: button with [data: 1 feel: rotary-feel init: [if block? texts [text: pick texts data]]]
    choice: rotary
    drop-down: text with [
            size: 200x24 color: 240.240.240
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            feel: rotary-feel
            init: [if all [block? texts not empty? texts] [text: first texts data: 1]]
        ]
    icon: face with [size: 64x64 color: none font: make face/font [valign: 'bottom] feel: click-feel]
    field: face with [
            size: 200x24 color: 240.240.240
            font: make face/font [color: 0.0.0 align: 'left valign: 'middle]
            para: make face/para [wrap?: false]
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            feel: field-feel
            flags: [field tabbed]
            init: [if not string? text [text: either text [form text] [copy ""]]]
        ]
    info: field with [feel: make face/feel [] flags: [field] color: 210.210.210]
    area: field with [
            size: 400x150
            font: make font [valign: 'top]
            para: make para [wrap?: true]
            flags: [field tabbed return-inserts]
        ]
    slider: face with [
            size: 16x200 color: 150.150.150 data: 0.0
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 120.120.120]
            feel: slider-feel
            ratio: none
            init: [
                pane: reduce [make vid-face [
                    color: 200.200.200 feel: knob-feel
                    edge: make face/edge [size: 1x1 effect: 'bevel color: 230.230.230]
                ]]
                pane/1/parent-face: self
                pane/1/size: knob-size self
            ]
        ]
    scroller: slider
    progress: image with [
            size: 200x16 color: 100.100.100 data: 0.0
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 120.120.120]
            feel: make face/feel [
                redraw: func [face act pos] [
                    face/pane/size: as-pair
                        to-integer (face/size/x - 4) * max 0.0 min 1.0 any [face/data 0.0]
                        face/size/y - 4
                ]
            ]
            init: [
                pane: make vid-face [color: 40.80.140 size: 0x0 offset: 0x0]
                pane/parent-face: self
            ]
        ]
    panel: image with [
            size: -1x-1 color: none
            flags: [panel]
        ]
    list: image with [
            size: 200x200 color: 240.240.240 data: none
            font: make face/font [align: 'left valign: 'top color: 0.0.0 shadow: none]
            para: make face/para [wrap?: false]
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            feel: list-feel
            sn: 0 rows: 1 picked: pick-n: hit: built-size: none
            init: [list-init self]
        ]
    text-list: txt with [
            size: 200x150 color: 240.240.240 data: none
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            para: make para [wrap?: false]
            feel: list-feel
            sn: 0 rows: 1 picked: pick-n: hit: built-size: none
            init: [list-init self]
        ]
    anim: image with [rate: 1 feel: anim-feel init: [if all [block? images not empty? images] [image: first images size: image/size]]]
    btn: face with [
            size: -1x22 color: 220.220.220
            font: make face/font [color: 0.0.0 style: none]
            para: make face/para [origin: 6x2 margin: 6x2]
            edge: make face/edge [size: 1x1 effect: 'bevel color: 170.170.170]
            feel: button-feel
            flags: [text]
        ]
    btn-enter: btn with [keycode: #"^M" color: 190.210.240]
    btn-cancel: btn with [keycode: #"^(1B)" color: 230.200.200]
    btn-help: btn with [text: "?" size: 22x22]
    logo-bar: image with [size: 24x300 color: 38.58.108]
    tog: btn with [data: false feel: toggle-feel]
]

; The label of a check or radio line, without its mark.
line-label: func [face [object!]] [
    form any [all [block? face/texts pick face/texts 1] all [string? face/text face/text] ""]
]

mark-line: func [face [object!]] [
    if not block? face/texts [face/texts: reduce [line-label face]]
    face/text: rejoin [either face/data [first face/marks] [second face/marks] line-label face]
]

; The faces that press take the keyboard too: Tab reaches them, and Space
; or Return press the focal one.
use [style] [
    foreach name [
        button check check-mark radio toggle rotary choice arrow btn btn-enter btn-cancel btn-help tog
        check-line radio-line
    ] [
        if style: get-style name [style/flags: union any [style/flags copy []] [tabbed press]]
    ]
]

form-lines: func [lines [block!] /local out] [
    out: copy ""
    foreach l lines [append append out form l newline]
    if not empty? out [remove back tail out]
    out
]

;-- Requesters ------------------------------------------------------------------

; Shows a layout as a modal popup, centred on the window that asked, with
; its first field (else its default button, or the given face) taking the
; keyboard, and waits until one of its buttons, Escape or the window's
; close ends it; answers what the buttons left in `req-answer`.  The
; keyboard then goes back where it was.
req-answer: none
run-requester: func [
    lay [object!] title [string!] xy [pair! none!] time [time! number! none!]
    /focus-on start [object!]
    /local saved
] [
    set 'req-answer none
    saved: reduce [
        system/view/focal-face system/view/caret system/view/highlight-start system/view/highlight-end
    ]
    lay/text: copy title
    either xy [lay/offset: xy] [center-on-asker lay]
    either focus-on [focus start] [focus-first/button lay]
    show-popup lay
    either time [
        wait time
        if find system/view/pop-list lay [hide-popup/timeout]
    ] [wait []]
    restore-focus saved
    req-answer
]

; The window a requester belongs to: the top requester, else the window
; of the focal face, else the newest window.
asking-window: func [/local f panes] [
    panes: system/view/screen-face/pane
    any [
        all [not empty? system/view/pop-list last system/view/pop-list]
        all [object? f: system/view/focal-face viewed? f find-window f]
        all [not empty? panes last panes]
    ]
]

; Centred even when wider than the window that asked, but kept on the screen.
center-on-asker: func [lay [object!] /local window] [
    either object? window: asking-window [
        lay/offset: (screen-offset? window) + (window/size - lay/size / 2)
    ] [center-face lay]
    lay/offset: max 0x0 min lay/offset system/view/screen-face/size - lay/size
]

restore-focus: func [saved [block!] /local face] [
    face: first saved
    if not all [object? face viewed? face] [unfocus exit]
    focus face
    if all [text-face? face string? saved/2 same? head saved/2 head face/text] [
        system/view/caret: saved/2
        system/view/highlight-start: saved/3
        system/view/highlight-end: saved/4
        show face
    ]
]

; A button's action that ends the requester with a value.
req-button: func [value] [func [face v] compose/only [set 'req-answer (value) hide-popup]]

request: func [
    "Asks a question; answers true (yes), false (no) or none (cancel)."
    str [string! block!]
    /offset xy [pair!]
    /ok "Only an OK button"
    /only "OK and Cancel"
    /confirm "Yes and No"
    /type icon [word!] "alert, help, info or stop"
    /timeout time
    /local buttons
] [
    buttons: case [
        ok [reduce ['btn-enter 60 "OK" req-button true]]
        only [reduce ['btn-enter 60 "OK" req-button true 'btn-cancel 60 "Cancel" req-button none]]
        confirm [reduce ['btn-enter 60 "Yes" req-button true 'btn-cancel 60 "No" req-button false]]
        true [reduce [
            'btn-enter 60 "Yes" req-button true 'btn 60 "No" req-button false
            'btn-cancel 60 "Cancel" req-button none
        ]]
    ]
    run-requester
        layout compose [
            across text (either block? str [form str] [str]) 300x-1 wrap return (buttons)
        ]
        any [select [alert "Warning" info "Information" help "Help" stop "Stop"] icon "Request"] xy time
]

alert: func ["Shows a warning and waits for OK." str [string! block!]] [
    request/ok/type str 'alert
]

notify: func ["Shows a message and waits for OK." str [string! block!]] [
    request/ok/type str 'info
]

confirm: func [
    "Asks a yes-or-no question; answers true or false."
    question [series!]
    /with choices [string! block!] "Texts of the two buttons"
    /local yes no
] [
    yes: "Yes" no: "No"
    if with [
        either string? choices [yes: choices] [yes: first choices no: any [second choices no]]
    ]
    true = run-requester layout compose [
        across text (form question) 300x-1 wrap return
        btn-enter 60 (yes) (req-button true) btn-cancel 60 (no) (req-button false)
    ] "Confirm" none none
]

flash: func [
    "Shows a message in a window without buttons; answers the window face."
    val [string! block! object!] /with face [object!] /offset xy [pair!]
    /timeout time "Closes it again after the time"
    /local lay
] [
    lay: either object? val [val] [
        layout compose [text (either block? val [form val] [val]) 300x-1 wrap]
    ]
    lay/text: copy "Message"
    either offset [lay/offset: xy] [center-face lay]
    either with [
        append face/pane lay
        show face
    ] [
        view/new lay
    ]
    if timeout [wait time unview/only lay]
    lay
]

request-text: func [
    "Asks for a line of text; answers it or none."
    /title title-text [string!] /default str [string!] /offset xy [pair!]
    /local lay fld
] [
    lay: layout compose [
        text (any [title-text "Enter text:"])
        fld: field (copy any [str ""]) 300
        across
        btn-enter 60 "OK" [set 'req-answer copy fld/text hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Text" xy none
]

request-pass: func [
    "Asks for a user name and password; answers [user pass], or the password with /only, or none."
    /offset xy [pair!] /user username [string!] /only "Only the password" /title title-text [string!]
    /local lay u p
] [
    lay: layout compose [
        across
        text (any [title-text "Enter your name and password:"]) return
        (either only [[]] [compose [lab "User" u: field (any [username copy ""]) return]])
        lab "Password" p: field "" with [flags: [field tabbed hide]]
        return
        btn-enter 60 "OK" [
            set 'req-answer either only [copy p/text] [reduce [copy u/text copy p/text]]
            hide-popup
        ]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Password" xy none
]

request-list: func [
    "Asks for one item of a list; answers it or none."
    titl [string!] alist [block!] /offset xy [pair!] /local lay lst
] [
    lay: layout compose/only [
        text (titl)
        lst: text-list 240x160 data (alist) with [flags: [tabbed] feel: request-list-feel]
        across
        btn-enter 60 "OK" [set 'req-answer all [not empty? lst/data first lst/data] hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    if not empty? lst/texts [append lst/data first lst/texts]
    run-requester/focus-on lay "List" xy none lst
]

; The list of request-list: a double-click answers its line; Up and Down
; choose the line above or below; while it has the keyboard its chosen line
; is drawn highlighted.
request-list-feel: make list-feel [
    list-engage: get in list-feel 'engage
    list-redraw: get in list-feel 'redraw
    redraw: func [face act pos /local at n] [
        if function? :list-redraw [list-redraw face act pos]
        if all [
            same? face system/view/focal-face
            string? face/text
            block? face/data not empty? face/data
            n: find face/texts first face/data
        ] [
            at: face/text
            loop (index? n) - 1 [at: next any [find at newline tail at]]
            system/view/highlight-start: at
            system/view/highlight-end: any [find at newline tail at]
        ]
    ]
    engage: func [face action event] [
        either action = 'key [list-key face event/key] [
            list-engage face action event
            if all [action = 'down event/double-click block? face/data not empty? face/data] [
                set 'req-answer first face/data
                hide-popup
            ]
        ]
    ]
]

list-key: func [face [object!] key /local n i at] [
    n: length? face/texts
    if any [n = 0 not find [up down] key] [exit]
    i: either all [block? face/data not empty? face/data at: find face/texts first face/data] [index? at] [0]
    i: max 1 min n i + either key = 'up [-1] [1]
    face/data: reduce [pick face/texts i]
    show face
]

request-date: func [
    "Asks for a date; answers it or none."
    /date day [date!] /offset xy [pair!] /local lay fld
] [
    lay: layout compose [
        across
        text "Date (for example 13-Dec-2026):" return
        fld: field (form any [day now/date]) 200 return
        btn-enter 60 "OK" [set 'req-answer attempt [to-date fld/text] hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Date" xy none
]

request-color: func [
    "Asks for a colour; answers it or none."
    /color clr [tuple!] /offset xy [pair!] /local lay r g b swatch update
] [
    clr: any [clr 128.128.128]
    update: does [
        swatch/color: to-tuple reduce [
            to-integer 255 * r/data to-integer 255 * g/data to-integer 255 * b/data
        ]
        show swatch
    ]
    lay: layout compose [
        across
        swatch: box 280x40 (clr) return
        lab "Red" r: slider 200x16 data (clr/1 / 255) [update] return
        lab "Green" g: slider 200x16 data (clr/2 / 255) [update] return
        lab "Blue" b: slider 200x16 data (clr/3 / 255) [update] return
        btn-enter 60 "OK" [set 'req-answer swatch/color hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Colour" xy none
]

request-file: func [
    {Asks for a file or files; answers a block of files (one file with
    /only), or none when cancelled.}
    /title title-line [string!] "Window title" button-text [string!] "Button text"
    /file name [file! string! block!] "Folder to start in, or file(s) to propose"
    /filter filt [string! block!] "Pattern(s) of the files shown"
    /keep "Keeps the folder and filter of the last call"
    /only "Only one file"
    /path "Answers the folder and the names apart: [folder [names]]"
    /save "For saving"
    /local parms picked names patterns files
] [
    parms: either all [keep block? last-file-request] [last-file-request] [
        reduce ["" "" what-dir copy [] copy [] copy [] false false]
    ]
    parms/1: either title [title-line] [either save ["Save a file"] ["Open a file"]]
    parms/2: either title [button-text] [either save ["Save"] ["Open"]]
    picked: copy []
    if file [
        foreach f compose [(name)] [
            f: to-file f
            either dir? f [parms/3: f] [
                f: split-path f
                if f/1 <> %./ [parms/3: f/1]
                append picked f/2
            ]
        ]
    ]
    parms/4: picked
    if any [filter empty? parms/5] [
        names: copy [] patterns: copy []
        foreach f either filter [compose [(filt)]] [["*"]] [
            append names form f
            append/only patterns reduce [form f]
        ]
        parms/5: names
        parms/6: patterns
    ]
    parms/7: to-logic only
    parms/8: to-logic save
    set 'last-file-request parms
    if not local-request-file parms [return none]
    files: parms/4
    case [
        path [reduce [parms/3 copy files]]
        only [all [not empty? files join parms/3 first files]]
        true [collect-files parms/3 files]
    ]
]

last-file-request: none

collect-files: func [dir [file!] names [block!] /local out] [
    out: copy []
    foreach n names [append out join dir n]
    out
]

request-dir: func [
    "Asks for a folder; answers it or none."
    /title title-line [string!] /dir where [file!] /offset xy [pair!] /local lay fld
] [
    lay: layout compose [
        across
        text (any [title-line "Folder:"]) return
        fld: field (form any [where what-dir]) 300 return
        btn-enter 60 "OK" [set 'req-answer attempt [dirize to-file fld/text] hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Folder" xy none
]

;-- The desktop -----------------------------------------------------------------

; A site is a folder of entries: local ones under the view root, network
; ones described by an index file fetched through the cache.  An index is a
; block of `folder "Name" target` and `icon "Name" target` entries, where a
; target is a file or URL.
tov-folder: make object! [kind: 'folder name: target: none]
tov-icon: make object! [kind: 'icon name: target: none]
tov-site: make object! [name: root: entries: none]

bookmarks-file: does [view-root/bookmarks.r]
prefs-file: does [view-root/prefs.r]

load-bookmarks: func ["The bookmarks block."] [
    any [attempt [load/all bookmarks-file] copy []]
]

; Entries of an index block, as tov-folder and tov-icon objects; anything
; else in the block is skipped.
index-entries: func [index [block!] /local out kind name target entry] [
    out: copy []
    while [not tail? index] [
        set [kind name target] index
        either all [find [folder icon] kind string? name any [file? target url? target]] [
            entry: make get either kind = 'folder ['tov-folder] ['tov-icon] []
            entry/name: name
            entry/target: target
            append out entry
            index: skip index 3
        ] [index: next index]
    ]
    out
]

site-entries: func [
    "The entries of a folder target: a local folder or an index fetched through the cache."
    target [file! url!] /local data path
] [
    either file? target [
        if not exists? target [return copy []]
        either dir? target [
            data: copy []
            foreach f sort read target [
                path: target/:f
                append data make either dir? path [tov-folder] [tov-icon] [
                    name: form f target: path
                ]
            ]
            data
        ] [index-entries any [attempt [load/all target] copy []]]
    ] [
        data: read-thru target
        either data [index-entries any [attempt [load/all to string! data] copy []]] [copy []]
    ]
]

desktop-status: none
set-status: func [text [string!]] [
    if object? desktop-status [desktop-status/text: text show desktop-status]
]

goto-url: func [
    "Opens a URL or file from the desktop: a script runs when the user agrees, a folder lists."
    target [url! file! string!] /local data
] [
    if string? target [
        target: either find target "://" [to-url target] [to-file target]
    ]
    either all [file? target dir? target] [
        set-status reform ["Folder" target]
        site-entries target
    ] [
        either %.r = suffix? target [
            if confirm reform ["Run the script" target "?"] [
                set-status reform ["Running" target]
                either url? target [launch-thru target] [launch target]
            ]
        ] [
            either url? target [
                data: read-thru target
                either data [editor/text target to string! data] [alert reform ["Cannot read" target]]
            ] [editor target]
        ]
        none
    ]
]

editor: func [
    "Edits a text file (or a text) in a window."
    target [file! url! string! none!] /text body [string!] /local lay area-face name
] [
    name: either any [file? target url? target] [target] [none]
    lay: layout compose [
        h3 (either name [form name] ["Untitled"])
        area-face: area 500x300 (either text [body] [
            either name [any [attempt [read name] copy ""]] [any [target copy ""]]
        ])
        across
        btn "Save" [
            either name [
                either error? try [write name area-face/text] [alert reform ["Cannot write" name]] [
                    set-status reform ["Saved" name]
                ]
            ] [
                if name: request-file/save [write name area-face/text]
            ]
        ]
        btn "Close" [unview/only lay]
    ]
    view/new/title lay "Editor"
    lay
]

emailer: func [
    "Writes and sends an email."
    /to address [email! none!] /subject subj [string!] /local lay to-face subj-face body-face
] [
    lay: layout compose [
        across
        lab "To" to-face: field (either address [form address] [copy ""]) return
        lab "Subject" subj-face: field (any [subj copy ""]) return
        below
        body-face: area 460x240
        across
        btn "Send" [
            either error? try [
                send/subject to-email to-face/text body-face/text subj-face/text
            ] [alert "The mail could not be sent."] [
                set-status "Mail sent."
                unview/only lay
            ]
        ]
        btn "Close" [unview/only lay]
    ]
    view/new/title lay "Email"
    lay
]

; Preferences: the user's name and address and the mail servers.  The
; password is never written to the preferences file.
prefs-fields: [name email smtp pop proxy]

prefs-to-face: func [
    "Fills a preferences layout from the user's settings."
    lay [object!] /local user values
] [
    user: system/user
    ; An unset setting shows as an empty field, never as "none".
    values: reduce [
        pref-text [user/name]
        pref-text [user/email]
        pref-text [system/schemes/default/host]
        pref-text [system/schemes/pop/host]
        pref-text [system/schemes/default/proxy/host]
    ]
    foreach f lay/pane [
        if all [word? f/var find prefs-fields f/var] [
            f/text: copy pick values index? find prefs-fields f/var
        ]
    ]
    lay
]

pref-text: func [getter [block!] /local v] [
    v: attempt getter
    either any [none? v all [string? v empty? v]] [copy ""] [form v]
]

save-prefs: func ["Saves the preferences of a layout." lay [object!] /local out] [
    out: copy []
    foreach f lay/pane [
        if all [word? f/var find prefs-fields f/var] [repend out [to-set-word f/var copy f/text]]
    ]
    attempt [save prefs-file out]
]

load-prefs: func ["Applies the saved preferences." /local prefs] [
    if not prefs: attempt [load/all prefs-file] [exit]
    prefs: attempt [context prefs]
    if not object? prefs [exit]
    attempt [
        if all [in prefs 'name string? prefs/name] [system/user/name: prefs/name]
        if all [in prefs 'email not empty? prefs/email] [system/user/email: to-email prefs/email]
        if all [in prefs 'smtp not empty? prefs/smtp] [system/schemes/default/host: prefs/smtp]
        if all [in prefs 'pop not empty? prefs/pop] [system/schemes/pop/host: prefs/pop]
    ]
]

preferences: func ["Edits the preferences." /local lay] [
    lay: layout [
        across
        lab "Name" name: field return
        lab "Email" email: field return
        lab "SMTP" smtp: field return
        lab "POP" pop: field return
        lab "Proxy" proxy: field return
        btn-enter "Save" [save-prefs lay load-prefs unview/only lay]
        btn-cancel "Close" [unview/only lay]
    ]
    prefs-to-face lay
    view/new/title lay "Preferences"
    lay
]

desktop: func [
    "Opens the desktop: local and network folders, bookmarks, a URL line and tools."
    /local lay folders icons url-face sites show-folder entries site
] [
    load-prefs
    sites: reduce [
        make tov-folder [name: "Local" target: view-root]
        make tov-folder [name: "Public cache" target: dirize view-root/public]
    ]
    foreach [name target] load-bookmarks [
        if all [string? name any [file? target url? target]] [
            append sites site: make tov-folder []
            site/name: name
            site/target: target
        ]
    ]
    show-folder: func [target] [
        entries: site-entries target
        icons/texts: copy []
        foreach e entries [append icons/texts e/name]
        icons/picked: copy []
        icons/sn: 0
        show icons
        set-status reform [length? entries "entries in" target]
    ]
    entries: copy []
    lay: layout compose [
        across
        h2 "Tovra Desktop" return
        lab "URL" url-face: field 380 [goto-url url-face/text]
        btn "Go" [goto-url url-face/text] return
        folders: text-list 160x300 data (reduce [collect-names sites]) [
            show-folder select-site sites value
        ]
        icons: text-list 380x300 [
            foreach e entries [
                if e/name = value [
                    either e/kind = 'folder [show-folder e/target] [goto-url e/target]
                ]
            ]
        ]
        return
        btn "Editor" [editor none]
        btn "Email" [emailer]
        btn "Preferences" [preferences]
        btn "Quit" [unview/all]
        return
        desktop-status: text 560x-1 "Ready."
    ]
    view/title lay "Desktop"
]

collect-names: func [objs [block!] /local out] [
    out: copy []
    foreach o objs [append out o/name]
    out
]

select-site: func [sites [block!] name /local hit] [
    foreach s sites [if s/name = name [hit: s/target]]
    hit
]
