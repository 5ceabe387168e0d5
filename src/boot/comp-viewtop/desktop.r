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
    target [file! url! string! none!] /text body [string!] /local ed
] [
    ; Each editor keeps its own name and faces: a function's locals would be
    ; shared by all the editors open at once.
    ed: make object! [
        name: either any [file? target url? target] [target] [none]
        lay: title-face: area-face: none
        save-text: func [/local new] [
            if not name [
                if not new: request-file/save/only [exit]
                name: new
            ]
            either error? try [write name area-face/text] [
                alert reform ["Cannot write" name]
                ; A name just asked for is asked again at the next Save.
                if new [name: none]
            ] [
                set-status reform ["Saved" name]
                title-face/text: form name
                show title-face
            ]
        ]
    ]
    ed/lay: layout bind compose [
        title-face: h3 500 (either ed/name [form ed/name] ["Untitled"])
        area-face: area 500x300 (either text [body] [
            either ed/name [any [attempt [read ed/name] copy ""]] [any [target copy ""]]
        ])
        across
        btn "Save" [save-text]
        btn "Close" [unview/only lay]
    ] in ed 'self
    view/new/title ed/lay "Editor"
    ed/lay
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

; Whether there is a display to open the desktop on, for the start-up code:
; taken while the queued start-up blocks run, before the default policy
; guards the environment.
desktop-display?: false
queue-boot "Desktop-Display" 30 [desktop-display?: not empty? any [get-env "DISPLAY" ""]]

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
