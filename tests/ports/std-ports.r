Tovra [Title: "Standard stream ports"]
;; stdin: first line
;; stdin: second line
;; stdin: third line
print port? system/ports/input  ;== true
print input?  ;== true
print mold input  ;== "first line"
print mold pick system/ports/input 1  ;== "second line"
print mold copy system/ports/input  ;== ["third line"]
print mold pick system/ports/input 1  ;== none
insert system/ports/output "direct to stdout^/"  ;== direct to stdout
