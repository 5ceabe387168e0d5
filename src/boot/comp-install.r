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
; program: those runs are not a user at a desktop.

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
    install-tovra: func [
        "Installs the running program for this user; the name of a failed step, or none."
        /local home sandbox target
    ] [
        home: default-home
        sandbox: default-sandbox
        target: join home %tovra
        if not make-dirs home [return "create home directory"]
        if not make-dirs sandbox [return "create sandbox directory"]
        if system/options/boot <> target [
            if error? try [
                write/binary target read/binary system/options/boot
                call/wait reduce ["chmod" "755" to-local-file target]
            ] [return "copy Tovra exe file to home directory"]
        ]
        if not register maker product system/version home sandbox target [
            return "create registry entry for Tovra"
        ]
        if not associate-file product target [return "associate .r file with Tovra"]
        if not link-tovra target home product [desktop create-group] [
            return "create links to Tovra"
        ]
        none
    ]

    uninstall-tovra: func [
        "Removes the installation (the data folder stays)."
        /local reg
    ] [
        reg: registered? maker product
        attempt [delete bypass-file any [all [reg reg/3] default-sandbox]]
        unlink-tovra product
        unassociate-file product
        if reg [attempt [delete join reg/2 %tovra]]
        unregister maker product
        none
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
                if failed: install-tovra [print ["Installation failed:" failed]]
                quit
            ]
            noinstall [exit]
        ]
        ; An installation at least as new as this program gives the folders.
        reg: registered? maker product
        if all [reg reg/1 >= system/version] [
            system/options/home: reg/2
        ]
    ]
]

install: func ["Runs the installer in a new process, then quits."] [launch/install/quit ""]
uninstall: func ["Runs the uninstaller in a new process, then quits."] [launch/uninstall/quit ""]

queue-boot "Install" -100 [ctx-install/check-install]
