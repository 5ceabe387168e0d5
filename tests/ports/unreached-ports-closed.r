Tovra [Title: "The collector closes file ports nothing reaches any more"]
; Each open file port holds a descriptor of the process until it is closed.
write %data.txt "abc"
descriptors: does [length? read %/proc/self/fd/]
before: descriptors
loop 20 [open %data.txt]
; (a collection may already have run on the way, as under collector torture)
print (descriptors - before) <= 20                      ;== true
recycle
print descriptors - before                              ;== 0
; a port still reached stays open
kept: open %data.txt
recycle
print descriptors - before                              ;== 1
close kept
print descriptors - before                              ;== 0
