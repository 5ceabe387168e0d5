Tovra [Title: "call: an escape while waiting halts, it reports no exit code"]
; The child interrupts us (as Ctrl+C would) and keeps running: the wait ends
; at once with the escape, and nothing after the call runs.  With no prompt
; to go back to, the run ends as interrupted.
;; exit: 130

print "before"                                          ;== before
print call/wait "kill -INT $PPID; exec sleep 3 >/dev/null 2>&1" ;== (escape)
print "not reached"
