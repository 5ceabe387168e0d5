Tovra [Title: "Mezzanine: text and encoding helpers"]
; ---- ascii? and latin1? -------------------------------------------------------------
each: func [f values /local out] [out: copy [] foreach v values [append out f v] print out]
each :ascii? reduce ["abc" "caf^(E9)" #"a" #"^(80)" 127 128 "" #{41}]
;== true false true false true false true true
each :latin1? reduce [255 256 -1 "caf^(E9)" #"^(FF)"]   ;== true false false true true

; ---- utf?: the byte order mark, longest first -------------------------------------
each :utf? [#{EFBBBF41} #{0000FEFF} #{FFFE0000} #{FEFF0041} #{FFFE4100} #{41} #{}]
;== 8 32 -32 16 -16 0 0

; ---- invalid-utf?: none when valid, else the first bad sequence ----------------------
show invalid-utf? #{41C3A9E282AC}                       ;== none
show invalid-utf? #{41C3}                               ;== #{C3}
show invalid-utf? #{4180}                               ;== #{80}
show invalid-utf? #{41E282}                             ;== #{E282}
show invalid-utf? #{41C34142}                           ;== #{C34142}
show invalid-utf? #{F8808080}                           ;== #{F8808080}
show invalid-utf?/utf #{0041D83DDE00} 16                ;== none
show invalid-utf?/utf #{4100} -16                       ;== none
show invalid-utf?/utf #{0041DE00} 16                    ;== #{DE00}
show invalid-utf?/utf #{0041D83D0041} 16                ;== #{D83D0041}
show invalid-utf?/utf #{004100} 16                      ;== #{00}
show invalid-utf?/utf #{0001F600} 32                    ;== none
show invalid-utf?/utf #{00F60100} -32                   ;== none
show invalid-utf?/utf #{00110000} 32                    ;== #{00110000}
show invalid-utf?/utf #{FFFFFFFF} 32                    ;== #{FFFFFFFF}
show invalid-utf?/utf #{000041} 32                      ;== #{000041}
print error? try [invalid-utf?/utf #{41} 7]             ;== true

; ---- deline and enline -------------------------------------------------------------
s: "a^M^/b^Mc^/"
show deline s                                           ;== "a^/b^/c^/"
show s                                                  ;== "a^/b^/c^/"
show deline/lines "a^/b^/"                              ;== ["a" "b"]
show deline/lines "a^M^/^/b"                            ;== ["a" "" "b"]
show deline/lines ""                                    ;== []
show enline "a^/b"                                      ;== "a^/b"
show to-binary enline/with "a^/b^/" crlf                ;== #{610D0A620D0A}
show enline/with "a^/b" #"|"                            ;== "a|b"
show enline ["a" "b"]                                   ;== "a^/b^/"
show enline/with ["a" "b"] "; "                         ;== "a; b; "

; ---- build-tag -----------------------------------------------------------------------
show build-tag [a href http://x.com/ name "top"]        ;== <a href="http://x.com/" name="top">
show build-tag [input type "checkbox" checked]          ;== <input type="checkbox" checked>
show build-tag [font color #FF0000 size 3]              ;== <font color="#FF0000" size="3">
show build-tag [img src %my pic.png]                    ;== <img src="my" pic.png>
show build-tag [img src %"my pic.png"]                  ;== <img src="my%20pic.png">
show build-tag [?xml version "1.0"]                     ;== <?xml version="1.0"?>
show build-tag [/a]                                     ;== </a>
n: 7
show build-tag [td colspan (n + 1)]                     ;== <td colspan="8">

; ---- build-markup --------------------------------------------------------------------
show build-markup "plain text"                          ;== "plain text"
show build-markup "1 + 2 = <%1 + 2%>."                  ;== "1 + 2 = 3."
show build-markup "<%n%><%none%>|<%()%>|"               ;== "7none||"
show build-markup "a <% 1 / 0 %> b"                     ;== "a ***ERROR zero-divide in:  1 / 0  b"
show build-markup/quiet "a <% 1 / 0 %> b"               ;== "a  b"
show build-markup "open <% 1 + 1"                       ;== "open <% 1 + 1"
t: "<%n%>"
build-markup t
show t                                                  ;== "<%n%>"
change-dir dirize to-tovra-file get-env "HOME"
write %page.html "<b><%n * 2%></b>"
show build-markup %page.html                            ;== "<b>14</b>"
