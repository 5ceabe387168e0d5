Tovra [Title: "File functions of the base code"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %bf
change-dir %bf/
write %a.txt "hello"
make-dir %sub
list-dir %.  ;== a.txt  sub/   
print (in-dir %sub [what-dir]) = join what-dir %sub/  ;== true
print mold second split-path what-dir  ;== %bf/
print mold to-relative-file join what-dir %sub/x.r  ;== %sub/x.r
print mold to-relative-file %/elsewhere/x.r  ;== %/elsewhere/x.r
more %a.txt  ;== hello
echo %echo.txt
print "echoed line"  ;== echoed line
echo none
print "not echoed"  ;== not echoed
print mold read %echo.txt  ;== "echoed line^/"
cd %sub
print mold second split-path what-dir  ;== %sub/
cd ..
print mold second split-path what-dir  ;== %bf/
print mold split-path %a/b.txt  ;== [%a/ %b.txt]
print mold split-path %a/b/  ;== [%a/ %b/]
print mold split-path %b.txt  ;== [%./ %b.txt]
print mold split-path %.  ;== [%. none]
print mold dirize %x  ;== %x/
print mold undirize %x/  ;== %x
