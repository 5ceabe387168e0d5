Tovra [Title: "The installer window's panels: steps, failures and running without installing"]
;; edition: tovra-view

; The panels are driven through their faces without a display (the real
; window is driven under Xvfb by install_driver.py).  Each failing step
; stops the install and the progress panel names it.
home: to-tovra-file get-env "HOME"
base: join home %/inst/
make-dir/deep base
write join base %a-file ""
exe-dir: join base %has-exe/
make-dir/deep join exe-dir %tovra/      ; a folder where the program would go

; Fills the folders panel as a user would and presses Install.
press-install: func [prog data /checks opts] [
    ctx-install/win: ctx-install/folders-panel
    ctx-install/f-home/text: to-local-file prog
    ctx-install/f-data/text: to-local-file data
    if checks [
        ctx-install/c-desk/data: opts/1
        ctx-install/c-group/data: opts/2
        ctx-install/c-assoc/data: opts/3
    ]
    ctx-install/start-install
    ; the status and how many of the six steps were done
    print [ctx-install/status/text  round 6 * any [ctx-install/bar/data 0]]
]

; ---- a failing step stops the rest and is named ---------------------------------------
press-install join base %a-file/prog/ join base %data1/
;== The installation stopped: could not create home directory. 0
print exists? join base %data1/                                  ;== false
press-install join base %prog2/ join base %a-file/data/
;== The installation stopped: could not create sandbox directory. 1
press-install exe-dir join base %data3/
;== The installation stopped: could not copy Tovra exe file to home directory. 2
print exists-reg? "Software\Tovra"                              ;== false
; links into a desktop folder that cannot be made
set-env "XDG_DESKTOP_DIR" to-local-file join base %a-file/desk/
press-install join base %prog4/ join base %data4/
;== The installation stopped: could not create links to Tovra. 5
print mold ctx-install/outcome                                   ;== "create links to Tovra"
set-env "XDG_DESKTOP_DIR" to-local-file join base %desk/
; what the failed runs left is removed first
ctx-install/unlink-tovra system/product
ctx-install/unassociate-file system/product

; ---- a completed install with the chosen options only ----------------------------------
press-install/checks join base %prog5/ join base %data5/ reduce [true false false]
;== Tovra is installed. 6
print mold ctx-install/outcome                                   ;== installed
reg: ctx-install/registered? "Tovra" system/product
print [reg/2 = join base %prog5/  reg/3 = join base %data5/]     ;== true true
print exists? join base %prog5/tovra                             ;== true
print exists? join base rejoin [%desk/Tovra%20 system/product %.desktop]   ;== true
; no programs-menu group and no association were asked for
print exists? join home %/.local/share/applications/tovra/      ;== false
print mold ctx-install/associated-file? system/product           ;== none
ctx-install/unregister "Tovra" system/product

; ---- running without installing: the data folder and its marker ----------------------
print mold ctx-install/bypass join base %data6/                  ;== none
print exists? join base %data6/bypass-install                    ;== true
print mold ctx-install/bypass join base %a-file/data7/           ;== "create sandbox directory"
print exists-reg? "Software\Tovra"                              ;== false

; ---- the agreement panel shows the licence text ----------------------------------------
lay: ctx-install/agree-panel
print equal? ctx-install/agreement/text ctx-install/agreement-text   ;== true
print not empty? ctx-install/agreement/text                     ;== true
