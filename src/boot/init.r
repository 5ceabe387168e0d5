; Start-up code: section 6 of the core boot block, run at boot level 2
; after the components' own start-up blocks were queued.

system/build: #build-date               ; the build writes the date here
use [v] [
    v: system/version
    v/4: 0
    system/core: v
]

protect [Tovra system]
system/stats: :stats

; Where the script lives (or home): the directory security trusts.
system/options/path: any [
    attempt [
        if file? system/options/script [
            use [dir] [
                dir: first split-path system/options/script
                if #"/" <> first dir [dir: join what-dir dir]
                any [attempt [clean-path dir] dir]
            ]
        ]
    ]
    system/options/home
    attempt [what-dir]
]

; The edition tests of the running edition.
switch system/product [
    View [view?: tovra-view?: true]
    Command [tovra-command?: true]
    Pro [tovra-pro?: true]
    Encap [tovra-encap?: true]
]

if string? system/options/boot-version [
    system/options/boot-version: attempt [to tuple! system/options/boot-version]
]

; View's folder, unless a start-up block chooses another: this run's
; current directory.
if all [value? 'view-root none? get 'view-root] [view-root: what-dir]

; Queued start-up blocks: priority, name, block; highest priority first.
use [queue] [
    queue: sort/skip/reverse copy boot-list 3
    foreach [priority name block] queue [do block]
]
free-boot

; The default policy, unless the command line chose one.  A build without
; the security layer (secure answers feature-na) has no policy to set.
if zero? 6144 and system/options/boot-flags [
    use [result err] [
        if error? set/any 'result try [
            ; `secure` takes its block as written, so the trusted
            ; directory is put into the call itself.
            do compose/deep [secure [
                net allow
                file ask
                library ask
                shell ask
                envr ask
                registry ask
                file [allow read]
                (any [system/options/path system/options/home %./]) [allow all]
                ; The graphical editions keep the desktop's cache and
                ; settings under the view root.
                (either all [value? 'view-root file? get 'view-root] [reduce [view-root [allow all]]] [[]])
            ]]
        ] [
            err: disarm :result
            if err/code <> 328 [
                make error! reduce [err/type err/id err/arg1 err/arg2 err/arg3]
            ]
        ]
    ]
]

if system/options/help [usage]
