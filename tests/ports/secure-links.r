Tovra [Title: "secure: deleting or renaming a link acts on the link, not on what it names"]
id-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e to-word e/id] ['ok]]

change-dir dirize to-tovra-file get-env "HOME"
make-dir %allowed/
make-dir %outside/
write %outside/target.txt "keep"
write %allowed/inner.txt "inner"
call/wait {
    ln -s ../outside/target.txt allowed/link.txt
    ln -s ../outside/target.txt allowed/link2.txt
    ln -s ../outside/missing.txt allowed/dangling.txt
    ln -s ../outside allowed/dirlink
    ln -s target.txt outside/out-link.txt
    ln -s ../allowed/inner.txt outside/in-link.txt
}

; Reading is free everywhere; writing only inside %allowed.
secure [file [allow read throw write] %allowed [allow read allow write]]

; What a link names is still guarded: writing through it is refused.
print id-of [write %allowed/link.txt "x"]              ;== security

; The link itself lies inside the allowed folder: deleting or renaming it
; is allowed, whatever it points at.
print id-of [delete %allowed/link.txt]                 ;== ok
print id-of [rename %allowed/link2.txt %renamed.txt]   ;== ok
print id-of [delete %allowed/renamed.txt]              ;== ok
print id-of [delete %allowed/dangling.txt]             ;== ok
print mold sort read %allowed/                         ;== [%dirlink/ %inner.txt]

; The outside target was not touched.
print read %outside/target.txt                         ;== keep

; A link in a folder outside stays refused, also where it points inside,
; and also when its folder is reached through a link from inside.
print id-of [delete %outside/out-link.txt]             ;== security
print id-of [rename %outside/out-link.txt %moved.txt]  ;== security
print id-of [delete %outside/in-link.txt]              ;== security
print id-of [delete %allowed/dirlink/out-link.txt]     ;== security
print id-of [rename %allowed/dirlink/in-link.txt %moved.txt]  ;== security
print mold sort read %outside/                         ;== [%in-link.txt %out-link.txt %target.txt]

; A file outside is refused as before; one inside is allowed.
print id-of [delete %outside/target.txt]               ;== security
print id-of [delete %allowed/inner.txt]                ;== ok
