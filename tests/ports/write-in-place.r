Tovra [Title: "Whole-file writes into files with other names, and through links"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %wip
change-dir %wip/
id-of: func [blk] [get in disarm try blk 'id]

; A file with a second hard link is written in place by every whole-file
; write (write, save, the write-back of a buffered port): the other name
; sees the new text.
write %a.txt "old"
call/wait "ln a.txt b.txt"
write %a.txt "written"
print read %b.txt  ;== written
save %b.txt [saved block]
print read %a.txt  ;== saved block
write/lines %a.txt ["one" "two"]
print mold read %b.txt  ;== "one^/two^/"
p: open %b.txt
insert tail p "three"
close p
print mold read %a.txt  ;== "one^/two^/three"
write/binary %b.txt #{414243}
print read %a.txt  ;== ABC

; An in-place write that finds no room (the disk-full fault injection) is
; an error, and the file is as it was: the room is had before the old bytes
; go.  So for write/append: all of it or nothing.
set-env "TOVRA_FAIL_WRITE_AFTER" "3"
print id-of [write %a.txt "longer text"]  ;== write-error
print mold read %b.txt  ;== "ABC"
print id-of [save %b.txt [a b c d]]  ;== write-error
p: open %a.txt
insert p "more text"
print id-of [close p]  ;== write-error
print id-of [write/append %a.txt "more text"]  ;== write-error
print mold read %b.txt  ;== "ABC"
set-env "TOVRA_FAIL_WRITE_AFTER" ""
write %a.txt "again"
print read %b.txt  ;== again

; A symbolic link is followed: the file it names gets the content and the
; link stays a link (a later write of the file shows through it).
write %target.txt "old"
call/wait "ln -s target.txt link.txt"
write %link.txt "through the link"
print read %target.txt  ;== through the link
save %link.txt [saved]
print read %target.txt  ;== [saved]
p: open %link.txt
insert tail p "+more"
close p
print read %target.txt  ;== [saved]+more
write %target.txt "direct"
print read %link.txt  ;== direct

; A relative link is read against its own directory, through a chain, and
; a link to a file that does not exist yet creates that file.
make-dir %sub
call/wait "ln -s ../target.txt sub/up.txt"
write %sub/up.txt "up"
print read %target.txt  ;== up
call/wait "ln -s sub/deep.txt chain1.txt && ln -s chain1.txt chain2.txt"
write %chain2.txt "made"
print read %sub/deep.txt  ;== made
write %sub/deep.txt "direct"
print read %chain2.txt  ;== direct
print read %chain1.txt  ;== direct

; Neither kind of write leaves a temporary file behind.
print mold sort read %./  ;== [%a.txt %b.txt %chain1.txt %chain2.txt %link.txt %sub/ %target.txt]
print mold sort read %sub/  ;== [%deep.txt %up.txt]
