Tovra [Title: "The installer: XDG places, the registry record, shortcuts, association"]
;; edition: tovra-view

home: to-tovra-file get-env "HOME"
exe: to-local-file system/options/boot
data: join home %/.local/share/
; Runs this interpreter with the options and a script printing the home
; (not in no-window mode: the installer leaves those runs alone).
child: func [display opts /local out script] [
    script: join home %/show-home.r
    write script {Tovra [] print either system/options/home [replace to-local-file system/options/home get-env "HOME" "HOME"] ["none"]}
    out: copy ""
    call/wait/output reform [
        either display ["DISPLAY=:99"] ["env -u DISPLAY"]
        exe opts "-qs" to-local-file script
    ] out
    trim/tail out
]
installed?: func [] [
    reduce [
        exists? join data %tovra/view/tovra
        exists-reg? "Software\Tovra\View"
        exists? join data %mime/packages/tovra.xml
        exists? join data %applications/tovra-view.desktop
        exists? join home %/Desktop/Tovra%20View.desktop
        exists? join data %applications/tovra/Tovra%20View.desktop
    ]
]

; ---- without a display, nothing happens, whatever the option ----------------------
print child false "--reinstall"                         ;== HOME/
print mold installed?                                         ;== [false false false false false false]

; ---- installing: the program, its record, the association and shortcuts -------------
print child true "--reinstall"                          ;== 
print mold installed?                                         ;== [true true true true true true]
reg: ctx-install/registered? "Tovra" system/product
print [reg/1 = system/version  reg/2 = join data %tovra/view/  reg/3 = join data %tovra/]   ;== true true true
print ctx-install/associated-file? system/product       ;== text/x-tovra
; the installed copy is the same program
print equal? checksum read/binary system/options/boot checksum read/binary join data %tovra/view/tovra   ;== true
; a later start finds the installation and takes its folder as home
print child true ""                                     ;== HOME/.local/share/tovra/view/
; with --noinstall it does not look
print child true "--noinstall"                          ;== HOME/
; shortcuts are valid desktop entries
if exists? %/usr/bin/desktop-file-validate [
    foreach f reduce [join home %/Desktop/Tovra%20View.desktop join data %applications/tovra-view.desktop] [
        if 0 <> call/wait reduce ["/usr/bin/desktop-file-validate" to-local-file f] [print ["invalid:" f]]
    ]
]

; ---- an older program does not take a newer installation's folder --------------------
set-reg "Software\Tovra\View" "Version" "9.9.9"
print child true ""                                     ;== HOME/.local/share/tovra/view/
set-reg "Software\Tovra\View" "Version" "1.0.0"
print child true ""                                     ;== HOME/

; ---- uninstalling removes it all --------------------------------------------------------
print child true "--uninstall"                          ;== 
print mold installed?                                         ;== [false false false false false false]
print exists-reg? "Software\Tovra"                      ;== false

; ---- the pieces, called directly ------------------------------------------------------------
print ctx-install/register "Tovra" "Test" 1.2.3 %/a/b/ %/c/ %/a/b/tovra   ;== true
print mold ctx-install/registered? "Tovra" "Test"             ;== [1.2.3 %/a/b/ %/c/]
print ctx-install/unregister "Tovra" "Test"             ;== true
print mold ctx-install/registered? "Tovra" "Test"             ;== none
print mold ctx-install/associated-file? "Test"                ;== none
