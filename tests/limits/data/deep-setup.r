Tovra [Title: "Shared set-up of the million-level walk tests"]

; Loaded by deep-builds.r, deep-walks.r and deep-compares.r.  Each of their
; lines runs one operation inside `try` and states its outcome: the datatype
; of the result, or the id of the error raised.
outcome: func [blk [block!] /local e r] [
    either error? set/any 'e try [set/any 'r do blk] [e: disarm :e e/id] [
        either value? 'r [type?/word get/any 'r] ['unset]
    ]
]
; A block nested n levels deep around [x].
nest: func [n [integer!] /local b] [b: copy [x] loop n [b: reduce [b]] b]
