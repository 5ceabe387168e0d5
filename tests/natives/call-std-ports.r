Tovra [Title: "call: the standard ports given as streams are our own, and call waits"]
;; stdin: line from stdin
print call/output "echo direct" system/ports/output     ;== direct
;== 0
; standard error to our standard output, while standard output goes elsewhere
s: copy ""
print call/output/error "echo to-out; echo to-err >&2" s system/ports/output
;== to-err
;== 0
print mold s                                            ;== "to-out^/"
print call/input/output "tr a-z A-Z" system/ports/input system/ports/output
;== LINE FROM STDIN
;== 0
