Tovra [Title: "Helpers shared by the script tests"]

; The test runner has this file done (with --do) before each script test,
; so a test uses these words without defining them.  --do is cleared again
; below: tests see the command line they were written for.
;
; Errors are named by their place in the catalogue, type/id (a path such as
; script/invalid-arg), rather than by code number.

error-name: func [
    "The type/id path naming an error value."
    error [error! object!]
] [
    if error? :error [error: disarm :error]
    to path! reduce [error/type error/id]
]

error-of: func [
    "The type/id of the error the block raises; none when it raises none."
    code [block!] /local e
] [
    either error? set/any 'e try code [error-name :e] [none]
]

outcome: func [
    "What the block gives: its value, or [error type/id] when it raises an error."
    code [block!] /local e
] [
    either error? set/any 'e try code [reduce ['error error-name :e]] [:e]
]

err-of: func [
    "The message of the error the block raises (its first argument); 'ok when it raises none."
    blk [block!] /local e
] [
    either error? set/any 'e try blk [e: disarm e e/arg1] ['ok]
]

; Time bounds in tests are multiplied by this: the collector run at every
; allocation makes a script many times slower.
slowdown: either find ["" "0"] any [get-env "TOVRA_GC_TORTURE" ""] [1] [30]

free-port: func [
    "A TCP port number free on this machine a moment ago, for a test server to listen on."
    /local l n
] [
    l: open tcp://:0 n: l/port-id close l n
]

run-table: func [
    "Runs each code block of the table and prints the rows whose outcome differs from the value beside it, then the count."
    name [string!] table [block!] /local n r
] [
    n: 0
    foreach [code expected] table [
        n: n + 1
        r: outcome code
        if not equal? mold :r mold :expected [
            print ["FAIL" name mold code "gave" mold :r "expected" mold :expected]
        ]
    ]
    print [name n "cases"]
]

; The view editions have a native `show` that shows faces, which their
; View functions call: there it is left as it is, and tests print with
; print mold.
if not value? 'show [
    show: func ["Prints the value molded." value] [print mold :value]
]

show-flat: func ["Prints the value molded on one line: line breaks as \n." value] [
    print replace/all mold :value "^/" "\n"
]

first-difference: func [
    "The first line (cut to 160 characters) on which two texts differ, or none."
    a [string!] b [string!] /local la lb
] [
    la: parse/all a "^/"
    lb: parse/all b "^/"
    forall la [
        if not equal? first la pick lb index? la [return copy/part first la 160]
    ]
    if (length? la) <> length? lb [return "(one is longer)"]
    none
]

system/options/do-arg: none
