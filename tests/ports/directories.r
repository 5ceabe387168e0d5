Tovra [Title: "Directories, file information, renaming and deleting"]
change-dir dirize to-tovra-file get-env "HOME"
home: what-dir
make-dir %top
change-dir %top/
print mold find/match what-dir home  ;== %top/

; make-dir, listing, and the information functions.
make-dir %sub
write %a.txt "12345"
write %sub/b.txt "x"
print mold sort read %./  ;== [%a.txt %sub/]
print mold sort read what-dir  ;== [%a.txt %sub/]
print mold read %sub/  ;== [%b.txt]
print [exists? %a.txt exists? %sub exists? %sub/ exists? %none.txt]  ;== true true true false
print [dir? %a.txt dir? %sub dir? %sub/ dir? %none/]  ;== false true true false
print [size? %a.txt size? %none.txt]  ;== 5 none
print date? modified? %a.txt  ;== true
print all [(modified? %a.txt) <= now (modified? %a.txt) > (now - 1)]  ;== true
info: info? %a.txt
print [info/size info/type]  ;== 5 file
print get in info? %sub 'type  ;== directory
print mold info? %none.txt  ;== none
print mold make-dir %sub  ;== %sub
print (get in disarm try [make-dir %a.txt] 'id)  ;== cannot-open

; query fills in the port's fields; a missing file answers false.
p: make port! %a.txt
query p
print [p/size p/status mold p/target]  ;== 5 file %a.txt
p: make port! %sub
query p
print [p/status mold p/target]  ;== directory %sub/
print query make port! %none.txt  ;== false

; Relative paths follow the current directory; change-dir refuses files.
change-dir %sub
print mold read %b.txt  ;== "x"
print mold read %../a.txt  ;== "12345"
print mold second split-path what-dir  ;== %sub/
change-dir %..
print mold second split-path what-dir  ;== %top/
print (get in disarm try [change-dir %a.txt] 'id)  ;== cannot-open
print (get in disarm try [change-dir %nowhere] 'id)  ;== cannot-open
print mold read join what-dir %a.txt  ;== "12345"

; rename keeps the data and refuses to replace an existing file.
rename %a.txt %c.txt
print mold sort read %./  ;== [%c.txt %sub/]
print mold read %c.txt  ;== "12345"
write %d.txt "keep"
e: disarm try [rename %c.txt %d.txt]
print [e/id mold e/arg1]  ;== no-rename %c.txt
print [mold read %c.txt mold read %d.txt]  ;== "12345" "keep"
rename %sub/ %sub2
print mold sort read %./  ;== [%c.txt %d.txt %sub2/]
print (get in disarm try [rename %none.txt %x.txt] 'id)  ;== no-rename

; delete: files, empty directories, wild cards; errors name the file.
delete %d.txt
print exists? %d.txt  ;== false
e: disarm try [delete %none.txt]
print [e/id mold e/arg1]  ;== no-delete %none.txt
write %w1.tmp "" write %w2.tmp "" write %w.txt ""
delete/any %*.tmp
print mold sort read %./  ;== [%c.txt %sub2/ %w.txt]
print (get in disarm try [delete %sub2/] 'id)  ;== no-delete
delete %sub2/b.txt
delete %sub2/
print exists? %sub2  ;== false

; make-dir/deep and delete-dir.
make-dir/deep %x/y/z/
print mold read %x/y/  ;== [%z/]
write %x/y/z/f.txt "f"
delete-dir %x/
print exists? %x  ;== false

; Directory ports: series over the entries.
make-dir %ports
write %ports/one "1"
write %ports/two "2"
d: open %ports/
print length? d  ;== 2
print mold sort copy d  ;== [%one %two]
f: find d %one
print mold first f  ;== %one
remove f
print length? d  ;== 1
print mold copy d  ;== [%two]
change d %three
close d
print mold read %ports/  ;== [%three]
print mold read %ports/three  ;== "2"
d: open/new %made/
close d
print dir? %made/  ;== true
print (get in disarm try [open/new %made/] 'id)  ;== no-make-dir
