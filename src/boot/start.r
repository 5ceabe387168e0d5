; Final start-up code: section 7 of the core boot block, run at boot
; level 3 under the script-level catch point.  It loads the user's
; start-up files, evaluates the --do text and runs the script, then quits;
; without a script it returns and the prompt loop starts.

; The desktop's saved preferences (name, mail servers) come first, so the
; user's own start-up files can change them.
if component? 'viewtop [load-prefs]

use [home] [
    if home: system/options/home [
        home: dirize home
        if exists? home/tovra.r [do home/tovra.r]
        if exists? home/user.r [do home/user.r]
    ]
]

; With no script the graphical editions open the desktop, unless -v said
; not to; without a display there is nothing to show it on.
if all [
    not system/options/script
    component? 'viewtop
    zero? 32768 and system/options/boot-flags
    desktop-display?
] [desktop]

if all [system/options/do-arg  not system/options/link-url] [
    do system/options/do-arg
]

either system/options/script [
    do/args system/options/script system/script/args
    quit
] [
    ; No-window (boot flag 1) is quiet in every edition: no about text.
    if all [view? zero? 1 and system/options/boot-flags] [system/options/quiet: false]
    unless any [system/options/quiet  not zero? 1 and system/options/boot-flags] [
        if any-function? get/any 'about [about]
        if component? 'viewtop [print "^/Type desktop to start the Viewtop."]
    ]
]
