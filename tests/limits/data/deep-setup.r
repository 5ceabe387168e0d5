Tovra [Title: "Shared set-up of the million-level walk tests"]

; Loaded by deep-builds.r, deep-walks.r and deep-compares.r.  Each of their
; lines runs one operation inside `try` and states its outcome: the datatype
; of the result, or the id of the error raised.  A walk that keeps its own
; work list finishes at any depth; one that recurses on the machine stack
; ends in stack-overflow, never in a crash.  At a million levels every
; recursive walk overflows in any build: the stack allows under 50 bytes a
; level.
result-kind: func [blk [block!] /local e r] [
    either error? set/any 'e try [set/any 'r do blk] [e: disarm :e e/id] [
        either value? 'r [type?/word get/any 'r] ['unset]
    ]
]
; A block nested n levels deep around [x].
nest: func [n [integer!] /local b] [b: copy [x] loop n [b: reduce [b]] b]
; The same, built with the collector held off: collections of a heap this
; size would take most of the run under the sanitizers.
deep-data: func [n [integer!] /local b] [recycle/off b: nest n recycle/on b]
