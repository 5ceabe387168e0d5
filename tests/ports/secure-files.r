Tovra [Title: "secure: file rules guard read, write, delete, rename and make-dir"]
; The run's home directory is a fresh temporary directory.
change-dir dirize to-tovra-file get-env "HOME"
make-dir %pub/
make-dir %pub/sub/
make-dir %pub-2/
write %pub/a.txt "a"
write %pub/sub/b.txt "b"
write %pub-2/c.txt "c"
write %victim.txt "v"

; The execute level is kept and shown but guards nothing.
secure [file [quit execute]]
print read %pub/a.txt                               ;== a

; Outside the rules reading and writing throw; %pub allows them, except that
; writing under %pub/sub throws (the last rule that matches wins).
secure [file [throw read throw write] %pub [allow read allow write] %pub/sub [throw write]]
print read %pub/a.txt                               ;== a
print id-of [write %pub/new.txt "n"]                ;== none
print read %pub/sub/b.txt                           ;== b
print id-of [write %pub/sub/b.txt "x"]              ;== security
print read %pub/sub/b.txt                           ;== b
print id-of [read %pub/]                            ;== none
print id-of [read %pub/sub/]                        ;== none
print id-of [make-dir %pub/d/]                      ;== none
print id-of [make-dir %pub/sub/d/]                  ;== security

; A rule covers its directory and what is below it, not a longer name.
print id-of [read %pub-2/c.txt]                     ;== security
print id-of [read %victim.txt]                      ;== security

; ".." is cleaned away before the rules are looked at.
print id-of [read %pub/../victim.txt]               ;== security
print id-of [write %pub/../victim.txt "x"]          ;== security
print id-of [delete %pub/../victim.txt]             ;== security
print id-of [write %pub/sub/../../victim.txt "x"]   ;== security

; A rename is checked at its target too: nothing moves out of %pub into a
; place the rules guard.
print id-of [rename %pub/a.txt %../moved.txt]       ;== security
print exists? %pub/a.txt                            ;== true
print id-of [rename %pub/a.txt %sub/moved.txt]      ;== security
print id-of [rename %pub/a.txt %renamed.txt]        ;== none
print read %pub/renamed.txt                         ;== a
print id-of [delete %pub/renamed.txt]               ;== none

; Nothing that was refused changed anything.
print read %pub/sub/b.txt                           ;== b
