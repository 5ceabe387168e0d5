Tovra [Title: "create-link writes desktop entries"]

home: to-local-file to-tovra-file get-env "HOME"
validate: func [file /local out err] [
    ; desktop-file-validate checks the entry when it is installed.
    if not exists? %/usr/bin/desktop-file-validate [return true]
    out: copy "" err: copy ""
    0 = call/wait/output/error reduce ["/usr/bin/desktop-file-validate" file] out err
]
; The entry with the home folder shown as HOME.
entry: func [file] [replace/all read to-tovra-file join home file home "HOME"]

; ---- an executable source: an Application entry -----------------------------------
prog: join home "/my prog.sh"
write to-tovra-file prog "#!/bin/sh^/echo hi^/"
call/wait reduce ["chmod" "755" prog]
print create-link/start/note/args prog join home "/Tovra View.lnk" join home "/work dir" "Tovra View Shortcut" "-q --do 100%"   ;== true
; the other systems' ending is replaced
print exists? to-tovra-file join home "/Tovra View.lnk"   ;== false
print validate join home "/Tovra View.desktop"          ;== true
prin entry "/Tovra View.desktop"
;== [Desktop Entry]
;== Type=Application
;== Name=Tovra View
;== Exec="HOME/my prog.sh" -q --do 100%%
;== Path=HOME/work dir
;== Comment=Tovra View Shortcut

; Each word of the /args command line reaches the program as written: a
; word holding a reserved character is quoted, so "$" expands nothing.
print create-link/args prog join home "/dollar" {-x $HOME "two words" it's a*b ""}   ;== true
print validate join home "/dollar.desktop"              ;== true
prin find entry "/dollar.desktop" "Exec="
;== Exec="HOME/my prog.sh" -x "\\$HOME" "two words" "it's" "a*b" ""

; /args with none sets no arguments; a plain path needs no quotes
plain: join home "/prog"
write to-tovra-file plain "#!/bin/sh^/"
call/wait reduce ["chmod" "755" plain]
print create-link/args plain join home "/plain.desktop" none   ;== true
print validate join home "/plain.desktop"               ;== true
prin entry "/plain.desktop"
;== [Desktop Entry]
;== Type=Application
;== Name=plain
;== Exec=HOME/prog

; characters the Exec line reserves are escaped; a newline in the note too
odd: join home {/a "b" $c`d\e}
write to-tovra-file odd "#!/bin/sh^/"
call/wait reduce ["chmod" "755" odd]
print create-link/note odd join home "/odd" "two^/lines"   ;== true
print validate join home "/odd.desktop"                 ;== true
prin entry "/odd.desktop"
;== [Desktop Entry]
;== Type=Application
;== Name=odd
;== Exec="HOME/a \\"b\\" \\$c\\`d\\\\e"
;== Comment=two\nlines

; ---- a document: a Link entry to its file: URL -------------------------------------
doc: join home "/notes & more.txt"
write to-tovra-file doc "text"
print create-link doc join home "/notes"                ;== true
print validate join home "/notes.desktop"               ;== true
prin replace entry "/notes.desktop" "file://HOME" "file://HOME-URL"
;== [Desktop Entry]
;== Type=Link
;== Name=notes
;== URL=file://HOME-URL/notes%20%26%20more.txt
; a working folder is only a program's: a link gets none
print create-link/start doc join home "/notes-here" join home "/work dir"   ;== true
print validate join home "/notes-here.desktop"          ;== true
print find read to-tovra-file join home "/notes-here.desktop" "Path="   ;== none

; ---- failures: false, nothing written ---------------------------------------------------
print create-link prog join home "/no/such/dir/x"       ;== false
print create-link "" join home "/empty"                 ;== false
print create-link prog "/.desktop"                      ;== false
print exists? to-tovra-file join home "/empty.desktop"  ;== false

; ---- the file policy is asked before anything is written --------------------------------
secure [file throw]
print error-of [create-link prog join home "/denied"]   ;== access/security
