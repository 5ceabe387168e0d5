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
print error-of [write %pub/new.txt "n"]             ;== none
print read %pub/sub/b.txt                           ;== b
print error-of [write %pub/sub/b.txt "x"]           ;== access/security
print read %pub/sub/b.txt                           ;== b
print error-of [read %pub/]                         ;== none
print error-of [read %pub/sub/]                     ;== none
print error-of [make-dir %pub/d/]                   ;== none
print error-of [make-dir %pub/sub/d/]               ;== access/security

; A rule covers its directory and what is below it, not a longer name.
print error-of [read %pub-2/c.txt]                  ;== access/security
print error-of [read %victim.txt]                   ;== access/security

; ".." is cleaned away before the rules are looked at.
print error-of [read %pub/../victim.txt]            ;== access/security
print error-of [write %pub/../victim.txt "x"]       ;== access/security
print error-of [delete %pub/../victim.txt]          ;== access/security
print error-of [write %pub/sub/../../victim.txt "x"] ;== access/security

; A rename is checked at its target too: nothing moves out of %pub into a
; place the rules guard.
print error-of [rename %pub/a.txt %../moved.txt]    ;== access/security
print exists? %pub/a.txt                            ;== true
print error-of [rename %pub/a.txt %sub/moved.txt]   ;== access/security
print error-of [rename %pub/a.txt %renamed.txt]     ;== none
print read %pub/renamed.txt                         ;== a
print error-of [delete %pub/renamed.txt]            ;== none

; Nothing that was refused changed anything.
print read %pub/sub/b.txt                           ;== b
