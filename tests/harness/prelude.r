Tovra [Title: "Helpers shared by the script tests"]

; The test runner has this file done (with --do) before each script test,
; so a test uses these words without defining them.  --do is cleared again
; below: tests see the command line they were written for.

code-of: func [
    "The code of the error the block raises; none when it raises none."
    code [block!] /local e
] [
    either error? set/any 'e try code [get in disarm :e 'code] [none]
]

id-of: func [
    "The id word of the error the block raises; none when it raises none."
    code [block!] /local e
] [
    either error? set/any 'e try code [get in disarm :e 'id] [none]
]

outcome: func [
    "What the block gives: its value, or [error code] when it raises an error."
    code [block!] /local e
] [
    either error? set/any 'e try code [reduce ['error get in disarm :e 'code]] [:e]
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

show: func ["Prints the value molded." value] [print mold :value]

show-flat: func ["Prints the value molded on one line: line breaks as \n." value] [
    print replace/all mold :value "^/" "\n"
]

system/options/do-arg: none
