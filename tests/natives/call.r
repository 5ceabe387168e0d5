Tovra [Title: "call: running programs with redirected standard streams"]
;; Works in the test's private home.
change-dir dirize to-tovra-file get-env "HOME"
; ---- exit codes: waiting, not waiting, signals, /info ----------------------------
print call/wait "exit 3"                                ;== 3
print call/wait "true"                                  ;== 0
print call "exit 7"                                     ;== 0
print call/wait "kill -9 $$"                            ;== 137
i: call/info/wait "exit 5"
show reduce [object? i i/exit-code i/id]                ;== [true 5 none]
show next first call/info "true"                        ;== [id exit-code]
print get in call/info/wait "exit 6" 'exit-code        ;== 6

; ---- a missing program: the error, never a made-up exit code --------------------
e: disarm try [call/wait [%/no/such/program "x"]]
show reduce [error-name e e/arg1]                       ;== [user/message "Cannot execute command"]
e: disarm try [call/wait %/no/such/program]
print error-name e                                      ;== user/message
print call/wait "/no/such/program 2>/dev/null"          ;== 127
print error? try [call []]                              ;== true
print error? try [call ""]                              ;== true

; A program that cannot start is the error with every refinement; only a
; shell that ran and could not find the program answers 127.
outcomes: func [forms cmd /local out r] [
    out: copy []
    foreach f forms [
        append out either error? set/any 'r try [f cmd] [get in disarm :r 'code] [r]
    ]
    out
]
o: copy "" e: copy ""
write %not-executable.sh "echo no"
write %not-a-program "garbage"
call/wait "chmod +x not-a-program"
make-dir %a-dir/
direct: reduce [
    func [c] [call c]
    func [c] [call/wait c]
    func [c] [call/output c o]
    func [c] [call/error c e]
    func [c] [call/input c "in"]
    func [c] [call/info/wait c]
    func [c] [call/console c]
    func [c] [call/output c %out.txt]
]
foreach cmd reduce [
    [%/no/such/program "x"] %/no/such/program [tovra-no-such-program] %tovra-no-such-program
    %not-executable.sh [%not-a-program] %a-dir/
] [print mold outcomes direct cmd]
;== [800 800 800 800 800 800 800 800]
;== [800 800 800 800 800 800 800 800]
;== [800 800 800 800 800 800 800 800]
;== [800 800 800 800 800 800 800 800]
;== [800 800 800 800 800 800 800 800]
;== [800 800 800 800 800 800 800 800]
;== [800 800 800 800 800 800 800 800]
shelled: reduce [
    func [c] [call/shell/wait/error c e]
    func [c] [call/shell/output/error c o e]
    func [c] [get in call/shell/info/wait/error c e 'exit-code]
]
foreach cmd ["tovra-no-such-program" [tovra-no-such-program] %tovra-no-such-program] [
    print mold outcomes shelled cmd
]
;== [127 127 127]
;== [127 127 127]
;== [127 127 127]
; the shell said why, each time
n: 0 parse/all e [any [thru "not found" (n: n + 1)]]
print n                                                 ;== 9

; ---- /output and /error to strings and binaries (waits without /wait) -----------
s: copy ""
print call/output "printf 'a\r\nb\rc\n'" s              ;== 0
show s                                                  ;== "a^/b^/c^/"
s: copy "" e: copy ""
print call/output/error "echo out; echo err >&2; exit 4" s e   ;== 4
show reduce [s e]                                       ;== ["out^/" "err^/"]
b: copy #{}
call/output "printf 'A\r\nB'" b
show b                                                  ;== #{410D0A42}
; the output goes in at the target's position, which then advances
s: "[]"
call/output "printf x; sleep 0.1; printf y" next s
show s                                                  ;== "[xy]"
; a CR LF split across two reads is one line end
s: copy ""
call/output "printf 'a\r'; sleep 0.3; printf '\nb\r'; sleep 0.3; printf 'c\r'" s
show s                                                  ;== "a^/b^/c^/"

; a background grandchild that keeps the pipe open does not hold the call
s: copy ""
t: now/precise
call/output "echo a; sleep 3 2>/dev/null & echo b" s
show s                                                  ;== "a^/b^/"
print (difference now/precise t) < 0:00:02              ;== true
; a child that closes its output early is still waited for
t: now/precise
print call/output "echo c; exec >&-; sleep 0.5; exit 4" s   ;== 4
print (difference now/precise t) > 0:00:00.4            ;== true

; ---- /input from strings and binaries: sent once, then end of file --------------
s: copy ""
call/input/output "tr a-z A-Z" "one^/two" s
show s                                                  ;== "ONE^/TWO"
s: copy ""
call/input/output "od -An -tx1" "a^/b" s
print trim/lines s                                            ;== 61 0a 62
s: copy ""
call/input/output "wc -c" #{000102} s
print trim/lines s                                            ;== 3
s: copy ""
call/input/output "wc -c" "" s
print trim/lines s                                            ;== 0
; input from a position
s: copy ""
call/input/output "cat" next "abc" s
show s                                                  ;== "bc"
; a child that reads nothing does not block the call
print call/input "exit 0" head insert/dup copy "" "x" 200000   ;== 0

; ---- files ----------------------------------------------------------------------
print call/output "echo to file" %f.txt                 ;== 0
show read %f.txt                                        ;== "to file^/"
print call/output/error "echo o; echo e >&2" %o.txt %e.txt  ;== 0
show reduce [read %o.txt read %e.txt]                   ;== ["o^/" "e^/"]
s: copy ""
call/input/output "cat" %f.txt s
show s                                                  ;== "to file^/"
print error? try [call/input "cat" %no-such-file.txt]   ;== true

; ---- ports ----------------------------------------------------------------------
p: open/new/write %port-out.txt
print call/output "echo via port; echo two" p           ;== 0
close p
show read %port-out.txt                                 ;== "via port^/two^/"
p: open/read %port-out.txt
s: copy ""
call/input/output "tr a-z A-Z" p s
close p
show s                                                  ;== "VIA PORT^/TWO^/"

; ---- commands: blocks and files start without a shell ---------------------------
s: copy ""
call/output [%/bin/echo "a b" 12 "$HOME" ";" "x"] s
show s                                                  ;== "a b 12 $HOME ; x^/"
write %my-script.sh "echo ran"
s: copy ""
call/output [sh %my-script.sh] s
show s                                                  ;== "ran^/"
; /shell forms the block into shell text, a file quoted as one word
write %"it's here.txt" "quoted"
s: copy ""
call/shell/output ["cat" %"it's here.txt" "| tr a-z A-Z"] s
show s                                                  ;== "QUOTED"
; the child starts in the script directory
s: copy ""
call/output "pwd" s
print (dirize to-tovra-file trim/lines s) = what-dir   ;== true

; ---- /console and /show: the child shares our standard streams ------------------
print call/console "echo from the child"
;== from the child
;== 0
print call/wait/show "echo shown"
;== shown
;== 0

; ---- security --------------------------------------------------------------------
secure [shell throw]
print error? try [call/wait "true"]                     ;== true
