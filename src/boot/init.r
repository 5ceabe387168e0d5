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
            first split-path clean-path system/options/script
        ]
    ]
    system/options/home
    attempt [what-dir]
]

if string? system/options/boot-version [
    system/options/boot-version: attempt [to tuple! system/options/boot-version]
]

; Queued start-up blocks: priority, name, block; highest priority first.
use [queue] [
    queue: sort/skip/reverse copy boot-list 3
    foreach [priority name block] queue [do block]
]
free-boot

; The default policy, unless the command line chose one.
if zero? 6144 and system/options/boot-flags [
    secure compose [
        net allow
        file ask
        library ask
        shell ask
        envr ask
        registry ask
        file [allow read]
        (any [system/options/path system/options/home %./]) [allow all]
    ]
]

if system/options/help [usage]
