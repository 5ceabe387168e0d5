Tovra [
    Title: "Installer"
    Name: Install
    Version: 1.3.0
    Date: 13-Dec-2026
]

; Installs the graphical interpreter for the current user in the places the
; desktop looks (the XDG base directories): the program under the data
; folder, its desktop entries in the applications menu, on the desktop and
; among the autostart entries, and the script type associated with it.  The
; registry store records the installation.
;
; Nothing here runs without a display, in no-window mode or as a CGI
; program: those runs are not a user at a desktop.  A start with no script
; is a user at the desktop and gets the installer's or uninstaller's window,
; one window whose panels change in turn; a start with a script installs
; or uninstalls with the defaults, without asking.

ctx-install: context [

    maker: "Tovra"
    product: system/product

    ; ---- places ------------------------------------------------------------------
    dir-env: func [name default /local v] [
        v: get-env name
        dirize either all [v not empty? v #"/" = first v] [to-tovra-file v] [
            join to-tovra-file get-env "HOME" default
        ]
    ]
    data-home: does [dir-env "XDG_DATA_HOME" %/.local/share/]
    config-home: does [dir-env "XDG_CONFIG_HOME" %/.config/]
    desktop-dir: does [dir-env "XDG_DESKTOP_DIR" %/Desktop/]
    apps-dir: does [join data-home %applications/]
    autostart-dir: does [join config-home %autostart/]
    mime-file: does [join data-home %mime/packages/tovra.xml]
    default-home: does [join data-home rejoin [%tovra/ lowercase form product %/]]
    default-sandbox: does [join data-home %tovra/]
    bypass-file: func [sandbox] [join sandbox %bypass-install]
    product-key: func [name] [rejoin ["Software\" maker "\" name]]
    link-name: func [name] [rejoin ["Tovra " name]]

    make-dirs: func [dir] [attempt [make-dir/deep dir true]]

    ; ---- the registry ----------------------------------------------------------------
    register: func [
        "Records an installation: false when a key cannot be made."
        maker name version home sandbox target /local key
    ] [
        key: rejoin ["Software\" maker "\" name]
        if not create-reg key [return false]
        all [
            set-reg key "Home" to-local-file home
            set-reg key "Version" form version
            set-reg key "Date" form now
            set-reg key "Sandbox" to-local-file sandbox
            set-reg key "Product" reform [name version]
            set-reg key "Program" to-local-file target
            true
        ]
    ]

    unregister: func [
        "Forgets an installation (and the maker key when nothing is left in it)."
        maker name /local key
    ] [
        key: rejoin ["Software\" maker "\" name]
        delete-reg key
        if all [exists-reg? join "Software\" maker empty? list-reg join "Software\" maker] [
            delete-reg join "Software\" maker
        ]
        true
    ]

    registered?: func [
        "The version, home and data folder of an installation, or none."
        maker name /local key version home sandbox
    ] [
        key: rejoin ["Software\" maker "\" name]
        if not exists-reg? key [return none]
        if not version: attempt [to tuple! get-reg key "Version"] [return none]
        home: get-reg key "Home"
        sandbox: get-reg key "Sandbox"
        if any [not home not sandbox] [return none]
        reduce [version dirize to-tovra-file home dirize to-tovra-file sandbox]
    ]

    ; ---- the script type -------------------------------------------------------------
    associate-file: func [
        "Makes the desktop open .r files with the installed program."
        name exe /local entry
    ] [
        make-dirs first split-path mime-file
        write mime-file {<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/x-tovra">
    <comment>Tovra Script</comment>
    <sub-class-of type="text/plain"/>
    <glob pattern="*.r"/>
  </mime-type>
</mime-info>
}
        make-dirs apps-dir
        entry: join apps-dir rejoin [%tovra- lowercase form name %.desktop]
        write entry rejoin [
            "[Desktop Entry]^/Type=Application^/Name=Tovra " name
            "^/Comment=Tovra Script^/Exec=" quote-exec exe " -q %f"
            "^/MimeType=text/x-tovra;^/NoDisplay=true^/"
        ]
        refresh-caches
        true
    ]

    ; The desktop's caches are refreshed when their tools are there.
    refresh-caches: does [
        foreach [tool dir] reduce [
            %/usr/bin/update-mime-database join data-home %mime
            %/usr/bin/update-desktop-database apps-dir
        ] [
            if all [exists? tool exists? dir] [
                attempt [call/wait reduce [to-local-file tool to-local-file dir]]
            ]
        ]
    ]

    unassociate-file: func ["Removes the .r association." name /local entry] [
        entry: join apps-dir rejoin [%tovra- lowercase form name %.desktop]
        attempt [delete mime-file]
        attempt [delete entry]
        refresh-caches
        true
    ]

    associated-file?: func ["The association's type, or none." name] [
        all [
            exists? mime-file
            exists? join apps-dir rejoin [%tovra- lowercase form name %.desktop]
            "text/x-tovra"
        ]
    ]

    quote-exec: func [file /local t] [
        t: to-local-file file
        either find t " " [rejoin [{"} t {"}]] [t]
    ]

    ; ---- shortcuts ----------------------------------------------------------------------
    link-places: func [options /local out] [
        out: copy []
        if find options 'desktop [append out desktop-dir]
        if find options 'create-group [append out join apps-dir %tovra/]
        if find options 'auto-start [append out autostart-dir]
        out
    ]

    link-tovra: func [
        "Creates the shortcuts the options ask for: false when one fails."
        exe home name options /local ok
    ] [
        ok: true
        foreach dir link-places options [
            make-dirs dir
            if not create-link/start/note to-local-file exe
                to-local-file join dir join link-name name %.desktop
                to-local-file home
                rejoin ["Tovra " name " Shortcut"] [ok: false]
        ]
        ok
    ]

    unlink-tovra: func ["Deletes the shortcuts." name] [
        foreach dir link-places [desktop create-group auto-start] [
            attempt [delete join dir join link-name name %.desktop]
        ]
        attempt [delete join apps-dir %tovra/]
        true
    ]

    ; ---- installing ----------------------------------------------------------------------
    ; The steps in their order, each named as the window reports a failure.
    run-install: func [
        "Installs into the folders with the options; the name of a failed step, or none."
        home sandbox options /progress step-done "Called with the fraction done"
        /local target steps n i
    ] [
        home: dirize home
        sandbox: dirize sandbox
        target: join home %tovra
        steps: [
            "create home directory" [make-dirs home]
            "create sandbox directory" [make-dirs sandbox]
            "copy Tovra exe file to home directory" [
                any [
                    system/options/boot = target
                    not error? try [
                        write/binary target read/binary system/options/boot
                        0 = call/wait reduce ["chmod" "755" to-local-file target]
                    ]
                ]
            ]
            "create registry entry for Tovra" [register maker product system/version home sandbox target]
            "associate .r file with Tovra" [
                any [not find options 'associate associate-file product target]
            ]
            "create links to Tovra" [link-tovra target home product options]
        ]
        n: (length? steps) / 2
        i: 0
        foreach [name body] steps [
            if not attempt [do body] [return name]
            i: i + 1
            if progress [step-done i / n]
        ]
        none
    ]

    ; What the window's last run came to: 'installed, 'bypassed, a failed
    ; step's name, or none when the window was closed.
    outcome: none

    ; The window's faces, kept here so the panels' words stay out of the
    ; global context.
    win: f-home: f-data: c-desk: c-group: c-assoc: bar: status: agreement: none
    btn-agree: btn-bypass: btn-cancel: btn-install: btn-bypass2: btn-cancel2: btn-close: none

    ; The agreement starts at its first "This"; the paragraphs stay.
    agreement-text: has [t at] [
        t: either string? system/license [copy system/license] [copy ""]
        if at: find t "This" [t: copy at]
        t
    ]

    bypass: func ["Runs without installing: the data folder and its marker." sandbox] [
        sandbox: dirize sandbox
        if not make-dirs sandbox [return "create sandbox directory"]
        if error? try [write bypass-file sandbox ""] [return "create sandbox directory"]
        none
    ]

    local-dir: func [text] [dirize to-tovra-file trim copy any [text ""]]

    panel-size: 480x340

    agree-panel: does [
        layout/size compose [
            across
            h3 "End-user agreement" 440x24 return
            agreement: area 440x220 (agreement-text) return
            btn-agree: button "Agree" 100 [show-panel folders-panel]
            btn-bypass: button "Run without installing" 180 [finish-bypass chosen-sandbox]
            btn-cancel: button "Cancel" 100 [close-window]
        ] panel-size
    ]

    folders-panel: does [
        layout/size compose [
            across
            text "Program folder:" 440x20 return
            f-home: field 440 (to-local-file default-home) return
            text "Data folder:" 440x20 return
            f-data: field 440 (to-local-file default-sandbox) return
            c-desk: check true text "Desktop shortcut" 300x20 return
            c-group: check true text "Programs menu group" 300x20 return
            c-assoc: check true text "Open .r files with Tovra" 300x20 return
            btn-install: button "Install" 100 [start-install]
            btn-bypass2: button "Run without installing" 180 [finish-bypass chosen-sandbox]
            btn-cancel2: button "Cancel" 100 [close-window]
        ] panel-size
    ]

    progress-panel: does [
        layout/size [
            heading: h3 "Installing" 440x24
            bar: progress 440x16
            status: text "" 440x60
            btn-close: button "Close" 100 [close-window]
        ] panel-size
    ]

    ; The data folder chosen so far: the field's once the folders panel is up.
    chosen-sandbox: does [
        either all [win f-data find win/pane f-data] [local-dir f-data/text] [default-sandbox]
    ]

    show-panel: func [lay [object!]] [
        win/pane: lay/pane
        foreach f win/pane [f/parent-face: win]
        show win
    ]

    close-window: does [if win [unview/only win] win: none]

    finish-bypass: func [sandbox /local failed] [
        either failed: bypass sandbox [
            outcome: failed
            show-panel progress-panel
            status/text: rejoin ["Could not " failed "."]
            show status
        ] [
            outcome: 'bypassed
            close-window
        ]
    ]

    start-install: has [home sandbox options failed] [
        home: local-dir f-home/text
        sandbox: local-dir f-data/text
        options: copy []
        if c-desk/data [append options 'desktop]
        if c-group/data [append options 'create-group]
        if c-assoc/data [append options 'associate]
        show-panel progress-panel
        failed: run-install/progress home sandbox options func [part] [
            bar/data: part
            show bar
        ]
        status/text: either failed [
            outcome: failed
            rejoin ["The installation stopped: could not " failed "."]
        ] [
            outcome: 'installed
            "Tovra is installed."
        ]
        show status
    ]

    ; A window wants a display, a run that is not a server or a CGI
    ; program, and a user at it: no script was given.
    window-run?: does [
        all [
            desktop-run?
            not system/options/script
        ]
    ]

    install-tovra: func [
        "Opens the installer window; without one, installs with the defaults. The outcome."
    ] [
        outcome: none
        if not window-run? [
            outcome: any [
                run-install default-home default-sandbox [desktop create-group associate]
                'installed
            ]
            return outcome
        ]
        win: agree-panel
        view/title win "Installer"
        win: none
        outcome
    ]

    run-uninstall: func [
        "Removes the installation; the data folder too when asked."
        delete-data [logic!] /local reg sandbox
    ] [
        reg: registered? maker product
        sandbox: any [all [reg reg/3] default-sandbox]
        attempt [delete bypass-file sandbox]
        if all [delete-data exists? sandbox] [attempt [delete-dir sandbox]]
        unlink-tovra product
        unassociate-file product
        if reg [attempt [delete join reg/2 %tovra]]
        unregister maker product
        none
    ]

    c-remove-data: btn-uninstall: btn-cancel3: btn-delete: btn-keep: heading: none

    uninstall-sandbox: does [
        any [all [reg: registered? maker product reg/3] default-sandbox]
    ]
    reg: none

    uninstall-panel: does [
        layout/size compose [
            across
            h3 "Uninstall Tovra" 440x24 return
            text (rejoin ["The shortcuts, the .r association and the record of Tovra " product " are removed."])
                440x40 return
            c-remove-data: check text (rejoin ["Delete the data folder too: " to-local-file uninstall-sandbox])
                420x20 return
            btn-uninstall: button "Uninstall" 100 [
                either c-remove-data/data [show-panel confirm-panel] [finish-uninstall false]
            ]
            btn-cancel3: button "Cancel" 100 [close-window]
        ] panel-size
    ]

    ; Deleting the data folder is asked once more, naming it.
    confirm-panel: does [
        layout/size compose [
            across
            h3 "Delete the data folder?" 440x24 return
            text (rejoin [to-local-file uninstall-sandbox " and everything in it will be deleted."]) 440x40 return
            btn-delete: button "Delete" 100 [finish-uninstall true]
            btn-keep: button "Keep it" 100 [finish-uninstall false]
        ] panel-size
    ]

    finish-uninstall: func [delete-data [logic!]] [
        run-uninstall delete-data
        outcome: 'uninstalled
        show-panel progress-panel
        heading/text: "Uninstalling"
        bar/data: 1.0
        status/text: "Tovra is uninstalled."
        show win
    ]

    uninstall-tovra: func [
        "Opens the uninstaller window; without one, uninstalls keeping the data folder."
    ] [
        outcome: none
        if not window-run? [
            run-uninstall false
            return outcome: 'uninstalled
        ]
        win: uninstall-panel
        view/title win "Uninstaller"
        win: none
        outcome
    ]

    ; ---- the start-up check --------------------------------------------------------------
    desktop-run?: does [
        all [
            zero? (1 or 32) and system/options/boot-flags
            not empty? any [get-env "DISPLAY" ""]
        ]
    ]

    check-install: func [
        "Run at start-up: installs, uninstalls or finds the installation."
        /local reg failed
    ] [
        if not desktop-run? [exit]
        switch system/options/install [
            uninstall [uninstall-tovra quit]
            reinstall [
                ; A failed install is a failed run for whoever started it.
                failed: install-tovra
                if string? failed [
                    print ["Installation failed:" failed]
                    quit/return 1
                ]
                quit
            ]
            noinstall [exit]
        ]
        ; An installation at least as new as this program gives the folders.
        reg: registered? maker product
        either all [reg reg/1 >= system/version] [
            system/options/home: reg/2
            if value? 'view-root [set 'view-root reg/3]
        ] [
            either exists? bypass-file default-sandbox [
                ; A user who chose to run without installing works in the data folder.
                if value? 'view-root [set 'view-root default-sandbox]
            ] [
                ; A first start at the desktop: the installer, then the run ends.
                if window-run? [
                    failed: install-tovra
                    quit/return either string? failed [1] [0]
                ]
            ]
        ]
    ]
]

install: func ["Runs the installer in a new process, then quits."] [launch/install/quit ""]
uninstall: func ["Runs the uninstaller in a new process, then quits."] [launch/uninstall/quit ""]

queue-boot "Install" -100 [ctx-install/check-install]
