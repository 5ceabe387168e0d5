Tovra [Title: "break, return and throw out of code that natives call back"]

; `body` is the code a native calls back; each row runs it three times:
;   throw   throw 'thrown inside `catch [...]`: thrown when the catch got it
;   break   break/return 'broke inside `loop 1 [...]`: broke when the break
;           reached that outer loop, [own-loop v] when the native is itself
;           a loop that the break ended with the result v
;   return  return 'returned inside a function: returned when the function
;           returned with it, went-on when the function carried on
; An error raised instead shows as its id.
body: none
run: func [what code /local v] [
    switch what [
        throw [catch [do code 'went-on]]
        break [loop 1 [set/any 'v do code return reduce ['own-loop get/any 'v]]]
        return [do code 'went-on]
    ]
]
outcomes: func [code [block!] /local r v] [
    r: copy []
    foreach [what spelled] [throw [throw 'thrown] break [break/return 'broke] return [return 'returned]] [
        body: spelled
        append/only r either error? set/any 'v try [run what code] [get in disarm v 'id] [get/any 'v]
    ]
    r
]

; ---- comparators -------------------------------------------------------------
; A comparator is a function: return ends only it (and 'returned is no
; comparator answer), unless it has the throw attribute.
print mold outcomes [sort/compare [3 1 2] func [a b] body]              ;== [thrown broke invalid-arg]
print mold outcomes [sort/compare [3 1 2] func [[throw] a b] body]      ;== [thrown broke returned]
print mold outcomes [sort/compare "cab" func [[throw] a b] body]        ;== [thrown broke returned]
print mold outcomes [sort/skip/compare/all [3 a 1 b] 2 func [[throw] a b] body]  ;== [thrown broke returned]
print mold outcomes [sort/compare make hash! [3 1 2] func [[throw] a b] body]    ;== [thrown broke returned]
; ...and the series is left as it was.
b: [3 1 2] catch [sort/compare b func [a b] [throw 0]] print mold b     ;== [3 1 2]
h: make hash! [b 1 a 2] catch [sort/compare/skip h func [a b] [throw 0] 2] print select h 'a  ;== 2
print mold sort/compare [3 1 2] func [a b] [return a < b]               ;== [1 2 3]

; ---- loops: a break ends the loop itself ---------------------------------------
print mold outcomes [loop 2 body]                          ;== [thrown [own-loop broke] returned]
print mold outcomes [repeat i 2 body]                      ;== [thrown [own-loop broke] returned]
print mold outcomes [repeat x [a b] body]                  ;== [thrown [own-loop broke] returned]
print mold outcomes [foreach x [1 2] body]                 ;== [thrown [own-loop broke] returned]
print mold outcomes [foreach [x y] "abcd" body]            ;== [thrown [own-loop broke] returned]
print mold outcomes [foreach x make list! [1 2] body]      ;== [thrown [own-loop broke] returned]
print mold outcomes [remove-each x [1 2] body]             ;== [thrown [own-loop [1 2]] returned]
print mold outcomes [while [true] body]                    ;== [thrown [own-loop broke] returned]
print mold outcomes [while body [true]]                    ;== [thrown [own-loop broke] returned]
print mold outcomes [until body]                           ;== [thrown [own-loop broke] returned]
print mold outcomes [b: [1 2] forall b body]               ;== [thrown [own-loop broke] returned]
print mold outcomes [b: [1 2] forskip b 1 body]            ;== [thrown [own-loop broke] returned]
print mold outcomes [forever body]                         ;== [thrown [own-loop broke] returned]
; for answers its last body result, and there is none before the break.
print mold outcomes [for i 1 2 1 body]                     ;== [thrown [own-loop none] returned]
; map-each answers what it collected before the break.
print mold outcomes [map-each x [1 2] body]                ;== [thrown [own-loop []] returned]

; ---- conditionals and blocks: a break goes on to the enclosing loop --------------
print mold outcomes [if true body]                         ;== [thrown broke returned]
print mold outcomes [either false [] body]                 ;== [thrown broke returned]
print mold outcomes [unless false body]                    ;== [thrown broke returned]
print mold outcomes [all [true do body]]                   ;== [thrown broke returned]
print mold outcomes [any [do body]]                        ;== [thrown broke returned]
print mold outcomes [case [true body]]                     ;== [thrown broke returned]
print mold outcomes [case/all [true [1] true body]]        ;== [thrown broke returned]
print mold outcomes [switch 1 reduce [1 body]]             ;== [thrown broke returned]
print mold outcomes [switch/default 9 [1 []] body]         ;== [thrown broke returned]
print mold outcomes [try body]                             ;== [thrown broke returned]
print mold outcomes [attempt body]                         ;== [thrown broke returned]
print mold outcomes [use [x] body]                         ;== [thrown broke returned]
print mold outcomes [catch/name body 'other]               ;== [thrown broke returned]
print mold outcomes [do body]                              ;== [thrown broke returned]
print mold outcomes [do mold/only body]                    ;== [thrown broke returned]
print mold outcomes [reduce body]                          ;== [thrown broke returned]
print mold outcomes [compose [(do body)]]                  ;== [thrown broke returned]
print mold outcomes [compose/deep [[(do body)]]]           ;== [thrown broke returned]
print mold outcomes [print body]                           ;== [thrown broke returned]
print mold outcomes [ajoin body]                           ;== [thrown broke returned]
print mold outcomes [in-dir %. body]                       ;== [thrown broke returned]
print mold outcomes [throw-on-error body]                  ;== [thrown broke returned]
print mold outcomes [apply func [[throw] x] body [1]]      ;== [thrown broke returned]
print mold outcomes [apply :append [[] do body]]           ;== [thrown broke returned]
print mold outcomes [o: [a 1] o/(do body)]                 ;== [thrown broke returned]
print mold outcomes [o: [a 1] o/(do body): 2]              ;== [thrown broke returned]
; Arguments are the caller's code: a return met while gathering them leaves
; the caller, not the function being called.
print mold outcomes [f: func [x] [x] f do body]            ;== [thrown broke returned]
print mold outcomes [also 1 do body]                       ;== [thrown broke returned]
print mold outcomes [f: func [[catch] x] [x] f do body]    ;== [thrown broke returned]
; A function body's own return ends that function only.
print mold outcomes [f: does body f]                       ;== [thrown broke went-on]
print mold outcomes [f: func [[throw]] body f]             ;== [thrown broke returned]
print mold outcomes [make object! body]                    ;== [thrown broke returned]
print mold outcomes [make object! [a: 1 b: do body]]       ;== [thrown broke returned]
; Mezzanines without the throw attribute keep a return for themselves.
print mold outcomes [rejoin body]                          ;== [thrown broke went-on]
print mold outcomes [context body]                         ;== [thrown broke went-on]
print mold outcomes [collect body]                         ;== [thrown broke went-on]

; ---- parse actions ------------------------------------------------------------
print mold outcomes [parse [1] [(do body)]]                ;== [thrown broke returned]
print mold outcomes [parse "ab" ["a" [(do body)] "b"]]     ;== [thrown broke returned]
print mold outcomes [parse [[1]] [into [integer! (do body)]]]  ;== [thrown broke returned]

; ---- port handlers --------------------------------------------------------------
; A script scheme whose handler for one action runs body; the others do the
; least a port needs.
scheme-with: func [action [word!] /plain /local handler] [
    handler: context [
        init: func [port spec] [port]
        open: func [port] [port/state/flags: port/state/flags or system/standard/port-flags/direct]
        close: func [port] []
        read: func [port data] [0]
        write: func [port data] [length? data]
        get-sub-port: func [port] [true]
        awake: func [port] [none]
        query: func [port] [none]
    ]
    set in handler action either plain [func [port data] [do body]] [func [[throw] port data] [do body]]
    system/schemes: make system/schemes [cb: make system/schemes/default [handler: none]]
    system/schemes/cb/handler: handler
    cb://x
]
print mold outcomes [open scheme-with 'open]               ;== [thrown broke returned]
print mold outcomes [read scheme-with 'read]               ;== [thrown broke returned]
print mold outcomes [write scheme-with 'write "abc"]       ;== [thrown broke returned]
print mold outcomes [load scheme-with 'read]               ;== [thrown broke returned]
print mold outcomes [save scheme-with 'write [1]]          ;== [thrown broke returned]
print mold outcomes [make port! scheme-with 'init]         ;== [thrown broke returned]
print mold outcomes [p: open scheme-with 'close close p]   ;== [thrown broke returned]
print mold outcomes [p: open scheme-with 'read copy p]     ;== [thrown broke returned]
print mold outcomes [p: open scheme-with 'write insert p "abc"]      ;== [thrown broke returned]
print mold outcomes [p: open scheme-with 'read read-io p make string! 4 4]   ;== [thrown broke returned]
print mold outcomes [query scheme-with 'query]             ;== [thrown broke returned]
print mold outcomes [p: open scheme-with 'awake wait [p 1]]  ;== [thrown broke returned]
print mold outcomes [make port! [scheme: 'cb (do body)]]   ;== [thrown broke returned]
; A handler without the throw attribute keeps a return for itself.
print mold outcomes [read scheme-with/plain 'read]         ;== [thrown broke went-on]
; A handler's throw of an error is raised as that error.
body: [throw make error! "no"]
print get in disarm try [open scheme-with/plain 'open] 'arg1  ;== no
