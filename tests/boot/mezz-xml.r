Tovra [Title: "Mezzanine: the XML parser"]
; ---- documents: declaration, comments, instructions, doctype, attributes ------------
show parse-xml "<a/>"
;== [document none [["a" none none]]]
show parse-xml {<?xml version="1.0" encoding="UTF-8"?><a x="1" y='two'>hi</a>}
;== [document none [["a" ["x" "1" "y" "two"] ["hi"]]]]
show parse-xml {<!DOCTYPE note [<!ELEMENT note (#PCDATA)>]><!-- note --><note><?pi data?>text</note>}
;== [document none [["note" none ["text"]]]]
show parse-xml {<list>
    <item id="1">one</item>
    <item id="2"/>
</list>}
;== [document none [["list" none [["item" ["id" "1"] ["one"]] ["item" ["id" "2"] none]]]]]
show parse-xml "<a><![CDATA[<b> & </b>]]></a>"
;== [document none [["a" none ["<b> & </b>"]]]]
show parse-xml "<p>a <b>bold</b> word</p>"
;== [document none [["p" none ["a " ["b" none ["bold"]] " word"]]]]
show parse-xml "<a  x = '1'  ></a >"
;== [document none [["a" ["x" "1"] none]]]
doc: parse-xml {<r><c n="x">1</c><c n="y">2</c></r>}
foreach c third first third doc [print [second second c first third c]]
;== x 1
;== y 2

; ---- bad input is an error, never a half tree --------------------------------------
foreach bad [
    {<?xml version="2.0"?><a/>}
    "<a><b></a></b>"
    "<a>"
    "</a>"
    "<a x=1/>"
    {<a x="1>}
    "<!-- open"
    "text<a/>"
    "<a></a>trailing"
    "<>"
][
    if not error? try [parse-xml bad] [print ["accepted:" mold bad]]
]
