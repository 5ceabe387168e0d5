Tovra [Title: "Object, function and event datatypes"]

; ---- objects: make, parents, copy -------------------------------------------------
o: make object! [a: 1 b: "two" f: func [] [a] g: func [] [if true [reduce [a b]]]]
print mold first o                       ;== [self a b f g]
print [length? second o same? o first second o]   ;== 5 true
print mold third o                       ;== [a: 1 b: "two" f: func [] [a] g: func [] [if true [reduce [a b]]]]
print [(pick o 1) = first o error-of [pick o 3] error-of [pick o 0] error-of [pick o 1.0] (pick o true) = first o]
;== true script/past-end script/past-end script/invalid-arg true
; a child made from a prototype gets its own fields, and its functions are
; rebound to it (into nested blocks too)
c: make o [a: 10 z: 26]
print [c/a c/f o/f mold c/g mold o/g c/z find o 'z]   ;== 10 10 1 [10 "two"] [1 "two"] 26 false
; a spec object merges into the prototype
m: make o make object! [b: "bee" y: 25]
print [m/a m/b m/y mold first m]         ;== 1 bee 25 [self a b f g y]
print [error-of [make o 1] error-of [make object! 1] error-of [make object! none]] ;== script/invalid-arg script/invalid-arg script/invalid-arg
; copy is a copy of the values: changing the copy leaves the original alone
k: copy o
k/a: 99
append k/b "!"
print [k/a o/a o/b k/b]                  ;== 99 1 two two!

; ---- paths, find, select, in, bind? --------------------------------------------------
o/a: 5
print [o/a o/f error-of [o/nothing] error-of [o/nothing: 1] error-of [o/1]] ;== 5 5 script/invalid-path script/invalid-path script/invalid-path
print [find o 'a find o 'nothing find o first [a:] select o 'b select o 'nothing error-of [find o "a"]]
;== true false true two none script/invalid-arg
w: in o 'b
print [w get w get in bind? w 'a in o 'nothing]   ;== b two 5 none
print equal? first bind? w first o               ;== true
print [o = o o = c o <> c same? o o error-of [o < o]]  ;== true false true true script/cannot-use

; ---- functions ------------------------------------------------------------------------------
f: func ["doc" x [integer!] /r y /local t] [t: x + 1 t]
print mold first :f                      ;== [x /r y /local t]
print mold second :f                     ;== [t: x + 1 t]
print mold third :f                      ;== ["doc" x [integer!] /r y /local t]
print [same? second :f second :f (pick :f 2) = second :f error-of [pick :f 4] error-of [pick :f 0]]
;== true true script/past-end script/past-end
print [second :add mold second :print mold first :add]   ;== 1 none [value1 value2]
print [second :+ mold first :+]          ;== 1 [value1 value2]
print [equal? :f :f equal? :f func [x] [x] equal? :add :add equal? :add :subtract not-equal? :print :print]
;== true false true false false
print [error-of [next :f] error-of [:f + 1] error-of [copy :f]] ;== script/expect-arg script/cannot-use script/expect-arg
print mold :f                            ;== func ["doc" x [integer!] /r y /local t] [t: x + 1 t]
print mold make function! [a] [a * 2]    ;== func [a] [a * 2]
print [mold :print mold :add mold :+]    ;== native action op

; ---- events -------------------------------------------------------------------------------------
e: make event! []
print [e/type e/offset e/time e/key e/shift e/control e/double-click]   ;== down 0x0 0 none false false false
print [pick e 1 pick e 3 pick e 8 pick e 9 pick e 0 pick e 2.9 first e fourth e]
;== down 0x0 false none none none down 0
print [e/1 e/4 e/9 error-of [e/type: 'up] error-of [e/nothing] error-of [pick e "type"]] ;== down 0 none script/invalid-path script/invalid-path script/expect-arg
print [equal? e make event! [] same? e e e = 1 e <> 1 error-of [e + 1] error-of [eighth e]]
;== true true false true script/cannot-use script/cannot-use

; ---- query: the fields assigned since make, until /clear -------------------------------------
q: make object! [a: 1 b: 2 c: 3]
print mold query q                       ;== none
q/b: 20
set in q 'c 30
print mold query q                       ;== [b c]
print [mold query/clear q mold query q]  ;== [b c] none
q/a: 0
w: query q
print [mold w get first w]               ;== [a] 0

; ---- event, function and object edge cases ---------------------------------------

; field values of events made by the window host are checked by the unit tests

; a script can make only the empty event: a press at 0x0
e: make event! []
probe e/type                            ;== down
probe e/offset                          ;== 0x0
probe e/key                             ;== none
probe pick e 8                          ;== false
probe pick e 9                          ;== none
probe error-of [e/type: 'up]            ;== script/invalid-path

; functions
f: func [a] [a + 1]
probe second :f                         ;== [a + 1]
probe second :add                       ;== 1
probe second :print                     ;== none
probe error-of [pick :f 4]              ;== script/past-end

; objects
o: make object! [a: 1 b: 2]
probe first o                           ;== [self a b]
probe third o                           ;== [a: 1 b: 2]
probe query o                           ;== none
o/a: 5
probe query o                           ;== [a]
probe query/clear o                     ;== [a]
probe query o                           ;== none
probe find o 'zz                        ;== false
probe find o 'a                         ;== true
probe select o 'zz                      ;== none
probe select o 'b                       ;== 2
probe error-of [find o "a"]             ;== script/invalid-arg
