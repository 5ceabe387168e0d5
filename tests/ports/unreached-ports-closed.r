Tovra [Title: "The collector closes file ports nothing reaches any more"]
; Each open file port holds a descriptor of the process until it is closed.
; (a file in the test's own home, not beside the script)
data: to-tovra-file join get-env "HOME" "/data.txt"
write data "abc"
descriptors: does [length? read %/proc/self/fd/]
before: descriptors
loop 20 [open data]
; (a collection may already have run on the way, as under collector torture)
print (descriptors - before) <= 20                      ;== true
recycle
print descriptors - before                              ;== 0
; a port still reached stays open
kept: open data
recycle
print descriptors - before                              ;== 1
close kept
print descriptors - before                              ;== 0
