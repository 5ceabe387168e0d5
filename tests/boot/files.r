Tovra [Title: "Base code: path helpers that need no device"]

print mold split-path %a/b/c.txt                    ;== [%a/b/ %c.txt]
print mold split-path %c.txt                        ;== [%./ %c.txt]
print mold split-path %a/b/                         ;== [%a/ %b/]
print mold split-path %/                            ;== [%/ none]
print mold split-path %..                           ;== [%.. none]
print mold split-path %a/..                         ;== [%a/ %../]
print mold split-path http://host/dir/page.html     ;== [http://host/dir/ %page.html]
print mold dirize %a                                ;== %a/
print mold dirize %a/                               ;== %a/
print mold undirize %a/                             ;== %a
print mold undirize %a                              ;== %a
d: %x/
dirize d
print mold d                                        ;== %x/
print mold what-dir = system/script/path            ;== true
print same? what-dir system/script/path             ;== false
print mold to-relative-file join what-dir %sub/f.r  ;== %sub/f.r
print mold to-relative-file %/elsewhere/f.r         ;== %/elsewhere/f.r
print mold clean-path http://a/b/../c               ;== http://a/b/../c
