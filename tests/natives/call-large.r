Tovra [Title: "call: ten megabytes through the pipes in both directions"]
;; skip-torture

; The child writes while we still feed it: only pipes served together in one
; wait get through this without a deadlock.
big: make string! 10000000
insert/dup big "0123456789" 1000000
out: copy ""
print call/input/output "cat" big out                   ;== 0
print length? out                                       ;== 10000000
print out = big                                         ;== true
out: copy #{} err: copy #{}
call/output/error "head -c 10000000 /dev/zero; head -c 3000000 /dev/zero >&2" out err
print [length? out length? err]                         ;== 10000000 3000000

; a child that stops reading early does not hang the call
print call/input "head -c 10 >/dev/null" big            ;== 0
