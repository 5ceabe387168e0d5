Tovra [Title: "Mezzanine: reflection, compatibility words and assertions"]
f: func ["Adds." a [integer!] "first" b /opt c [string! number!] /local x] [x: a + b]
o: make object! [a: 1 b: "two"]

; ---- the -of words and reflect, on functions, natives and objects ------------------
show spec-of :f
;== ["Adds." a [integer!] "first" b /opt c [string! number!] /local x]
show body-of :f
;== [x: a + b]
show words-of :f
;== [a b /opt c /local x]
show values-of :f
;== none
show title-of :f
;== "Adds."
show types-of :f
;== [[integer!] [datatype! context! native! action! routine! op! function! object! struct! library! port! word! set-word! get-word! lit-word! refinement! none! logic! integer! decimal! money! time! date! char! pair! event! tuple! bitset! string! issue! binary! file! email! url! tag! image! block! paren! path! set-path! lit-path! hash! list!] [none! logic!] [string! integer! decimal!]]
show spec-of o
;== none
show body-of o
;== [a: 1 b: "two"]
show words-of o
;== [a b]
show values-of o
;== [1 "two"]
show title-of o
;== none
show body-of :print
;== none
show title-of :print
;== "Outputs a value followed by a line break."
show title-of func [a] [a]
;== none
print same? second :f body-of :f
;== false
print get first words-of o
;== 1
s: spec-of :f
append s 'extra
show third :f
;== ["Adds." a [integer!] "first" b /opt c [string! number!] /local x]
foreach field [spec body words values types title] [print mold reflect :f field]
;== ["Adds." a [integer!] "first" b /opt c [string! number!] /local x]
;== [x: a + b]
;== [a b /opt c /local x]
;== none
;== [[integer!] [datatype! context! native! action! routine! op! function! object! struct! library! port! word! set-word! get-word! lit-word! refinement! none! logic! integer! decimal! money! time! date! char! pair! event! tuple! bitset! string! issue! binary! file! email! url! tag! image! block! paren! path! set-path! lit-path! hash! list!] [none! logic!] [string! integer! decimal!]]
;== "Adds."
print error? try [reflect :f 'colour]
;== true
print error? try [types-of o]
;== true
e: disarm try [spec-of 12]
show reduce [e/id e/arg1 e/arg2]
;== [cannot-use reflect integer!]
show types-of func [x [any-word!] y [number!]] [x]
;== [[word! set-word! get-word! lit-word! refinement!] [integer! decimal!]]

; ---- compatibility words ------------------------------------------------------------
show reduce [map! get-path! typeset!]
;== [hash! path! block!]
show reduce [map? make hash! [] map? [] to-map [a 1]]
;== [true false make hash! [a 1]]
show reduce [get-path? 'a/b to-get-path [a b]]
;== [true a/b]
show reduce [any-path? 'a/b any-path? first [a/b:] any-path? [a] any-path? path!]
;== [true true false false]
show reduce [any-object? o any-object? disarm try [1 / 0] any-object? 1]
;== [true true false]
show reduce [scalar? 1 scalar? 1.5 scalar? #"a" scalar? 1x2 scalar? "a" scalar? integer!]
;== [true true true true false false]
show internal!
;== [end! unset! symbol!]
show reduce [typeset? reduce [integer! string!] typeset? [integer!] typeset? 1]
;== [true false false]
show to-typeset [number! string!]
;== [integer! decimal! string!]
show to-typeset any-word!
;== [word! set-word! get-word! lit-word! refinement!]
show length? to-typeset [any-type!]
;== 45
show to-typeset [any-string! string!]
;== [string! issue! binary! file! email! url! tag!]

; ---- assert -------------------------------------------------------------------------
x: 5
show assert [x > 1 x < 10]
;== true
e: disarm try [assert [x > 1 x > 10]]
print e/arg1
;== assertion failed for: [x > 1 x > 10]
show assert/type [x integer! o [object! none!] s any-block!]
;== true
e: disarm try [assert/type [x string!]]
print e/arg1
;== datatype assertion failed for: x
e: disarm try [assert/type [x [string! decimal!]]]
print e/arg1
;== datatype assertion failed for: x

; ---- version-control keywords --------------------------------------------------------
show cvs-date "$Id: sample.r,v 1.5 2003/05/20 18:48:54 author Exp $"
;== 20-May-2003/18:48:54
show cvs-date "$Date: 2004/12/31 $"
;== 31-Dec-2004
show cvs-date "no date here"
;== none
show cvs-version "$Id: sample.r,v 1.5 2003/05/20 18:48:54 author Exp $"
;== 1.5.0
show cvs-version "$Revision: 1.12.2.3 $"
;== 1.12.2.3
show cvs-version "none here"
;== none
