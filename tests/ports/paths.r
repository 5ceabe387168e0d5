Tovra [Title: "Path forms, cleaning and port specifications"]
change-dir dirize to-tovra-file get-env "HOME"

; to-local-file and to-tovra-file as a table: file form, local form.
foreach [file local] [
    %/home/u/a.txt "/home/u/a.txt"
    %/ "/"
    %rel/x "rel/x"
    %"/with space/f" "/with space/f"
    %dir/ "dir/"
][
    prin [equal? to-local-file file local equal? to-tovra-file local file ""]
]
print ""  ;== true true true true true true true true true true 
print mold to-tovra-file "//srv/x"  ;== %/srv/x
print mold to-tovra-file "/usr/lib"  ;== %/usr/lib
print mold to-local-file "plain/string"  ;== "plain/string"
print (get in disarm try [to-local-file %//x] 'id)  ;== invalid-path

; clean-path: "." and ".." segments, and the errors of bad paths.
foreach [in out] [
    %/c/a/../b/./ %/c/b/
    %/c/a/.. %/c/
    %/c/.. %/
    %/a/./b %/a/b
    %/a/b/c/../../d %/a/d
][
    prin [equal? clean-path in out ""]
]
print ""  ;== true true true true true 
print (get in disarm try [make port! %/..] 'id)  ;== invalid-path
print (get in disarm try [make port! %/a/../..] 'id)  ;== invalid-path
print (get in disarm try [make port! %/c//x] 'id)  ;== invalid-path
print equal? clean-path %sub/../f.txt join what-dir %f.txt  ;== true
print equal? clean-path %x.r join what-dir %x.r  ;== true

; The scheme of a file spec: directories end in "/" or are . and .. forms.
foreach f [%dir/ %. %.. %a/. %a/.. %a. %a %./b] [
    prin [get in make port! f 'scheme ""]
]
print ""  ;== directory directory directory directory directory file file file 
p: make port! %/tmp/../tmp/x.txt
print [mold p/path mold p/target]  ;== %/tmp/ %x.txt
p: make port! %rel.txt
print equal? p/path what-dir  ;== true

; URL and block specs.
p: make port! file:/tmp/u.txt
print [p/scheme mold p/target mold p/path]  ;== file %u.txt %/tmp/
p: make port! [scheme: 'file target: %b.txt]
print [p/scheme mold p/target]  ;== file %b.txt
p: make port! [scheme: 'FILE target: %c.txt]
print p/scheme  ;== FILE
print (get in disarm try [make port! [target: %x]] 'id)  ;== invalid-spec
print (get in disarm try [make port! [scheme: "file"]] 'id)  ;== invalid-spec
print (get in disarm try [make port! nosuch://x] 'id)  ;== invalid-spec
print (get in disarm try [make port! make object! [a: 1]] 'id)  ;== invalid-spec
q: make port! %same.txt
print same? q make port! q  ;== true
print [equal? q q  equal? q make port! %same.txt  not-equal? q q]  ;== true false false
print port? open q  ;== true
print (get in disarm try [open q] 'id)  ;== already-open
close q

; Actions on a port that is not open.
e: disarm try [copy make port! %n.txt]
print [e/id e/arg1 e/arg2]  ;== not-open port file://n.txt

; A path starting "//" takes the first segment of the script directory.
old: system/script/path
system/script/path: %/c/work/
p: make port! %//y.r
print [mold p/path mold p/target]  ;== %/c/ %y.r
p: make port! %x.r
print [mold p/path mold p/target]  ;== %/c/work/ %x.r
p: make port! %///z/
print mold p/path  ;== %/c/work/z/
system/script/path: %/
print (get in disarm try [make port! %//y.r] 'id)  ;== invalid-path
system/script/path: old
