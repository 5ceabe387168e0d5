Tovra [Title: "Mezzanine: CGI decoding and reading"]
; ---- decode-cgi -------------------------------------------------------------------
show decode-cgi "a=1&b=2&a=3"                           ;== [a: ["1" "3"] b: "2"]
show decode-cgi "name=J+Doe&city=New%20York"            ;== [name: "J Doe" city: "New York"]
show decode-cgi "flag&x="                               ;== [flag: "" x: ""]
show decode-cgi "a=1&&b=2&"                             ;== [a: "1" b: "2"]
show decode-cgi "t=line1%0D%0Aline2"                    ;== [t: "line1^/line2"]
show decode-cgi "a%5Fb=1%2B1"                           ;== [a_b: "1+1"]
show decode-cgi "a=1&a=2&a=3"                           ;== [a: ["1" "2" "3"]]
show decode-cgi ""                                      ;== []
show decode-cgi "=x&y=1"                                ;== [y: "1"]
show decode-cgi "A=1&a=2"                               ;== [A: ["1" "2"]]
; Many distinct names take time in proportion to their number; past the
; bound on fields the call stops with an error, before more words are made.
many: make string! 200000
repeat i 10000 [append many rejoin ["n" i "=v&"]]
slow: either find ["" "0"] any [get-env "TOVRA_GC_TORTURE" ""] [1] [30]
t: now/precise
print length? decode-cgi many                           ;== 20000
print (difference now/precise t) < (0:00:10 * slow)     ;== true
print err-of [decode-cgi join many "z=1"]               ;== decode-cgi: more than 10000 fields
print err-of [decode-cgi head insert/dup copy "" "a=1&" 10001]   ;== decode-cgi: more than 10000 fields

; ---- read-cgi in a real CGI environment: a child interpreter run with --cgi -------
change-dir dirize to-tovra-file get-env "HOME"
write %cgi-child.r {Tovra [] d: read-cgi print mold d print mold decode-cgi d}
exe: to-local-file system/options/boot
run: func [env /input data /local out] [
    out: copy ""
    either input [
        call/input/output reform [env exe "-cqws cgi-child.r"] data out
    ][
        call/output reform [env exe "-cqws cgi-child.r"] out
    ]
    out
]
prin run "REQUEST_METHOD=GET QUERY_STRING='q=tovra+cgi&n=2'"
;== "q=tovra+cgi&n=2"
;== [q: "tovra cgi" n: "2"]
prin run "REQUEST_METHOD=GET"
;== ""
;== []
prin run/input "REQUEST_METHOD=POST CONTENT_LENGTH=11" "a=1&b=x%21y"
;== "a=1&b=x%21y"
;== [a: "1" b: "x!y"]
; Exactly CONTENT_LENGTH bytes are the body, whatever follows on the input.
prin run/input "REQUEST_METHOD=POST CONTENT_LENGTH=3" "a=1&b=2"
;== "a=1"
;== [a: "1"]
big: head insert/dup copy "v=" "x" 40000
write %cgi-big.r {Tovra [] print length? read-cgi}
write %cgi-limit.r {Tovra [] print mold get in disarm try [read-cgi/limit 16381] 'arg1}
out: copy ""
call/input/output reform ["REQUEST_METHOD=POST" exe "-cqws cgi-big.r"] big out
prin out                                                ;== 40002
out: copy ""
call/input/output reform ["REQUEST_METHOD=POST" exe "-cqws cgi-limit.r"] big out
prin out
;== {read-cgi aborted - posting is too long: 32760 limit: 16381}
out: copy ""
call/input/output reform ["REQUEST_METHOD=POST CONTENT_LENGTH=40002" exe "-cqws cgi-limit.r"] big out
prin out
;== {read-cgi aborted - posting is too long: 40002 limit: 16381}
out: copy ""
call/input/output reform ["REQUEST_METHOD=POST CONTENT_LENGTH=40002" exe "-cqws cgi-big.r"] join big "&more=1" out
prin out                                                ;== 40002
; A CONTENT_LENGTH that is not a plain number is refused, and without
; /limit a posting is held to 1 MiB, as a FastCGI one is, however endless
; the input: here /dev/zero.
write %cgi-zero.r {Tovra [] print either error? e: try [read-cgi] [get in disarm e 'arg1] [length? e]}
foreach len reduce ["-1" "abc" "1e9" "'5 5'" "99999999999" "1048577" "1048576" none] [
    out: copy ""
    call/output rejoin ["REQUEST_METHOD=POST " either len [join "CONTENT_LENGTH=" len] [""]
        " " exe " -cqws cgi-zero.r < /dev/zero"] out
    prin out
]
;== read-cgi aborted - invalid CONTENT_LENGTH: "-1"
;== read-cgi aborted - invalid CONTENT_LENGTH: "abc"
;== read-cgi aborted - invalid CONTENT_LENGTH: "1e9"
;== read-cgi aborted - invalid CONTENT_LENGTH: "5 5"
;== read-cgi aborted - posting is too long: 99999999999 limit: 1048576
;== read-cgi aborted - posting is too long: 1048577 limit: 1048576
;== 1048576
;== read-cgi aborted - posting is too long: 1064700 limit: 1048576
; /limit sets the bound, larger or smaller.
write %cgi-zero.r {Tovra [] print either error? e: try [read-cgi/limit 2000000] [get in disarm e 'arg1] [length? e]}
out: copy ""
call/output reform ["REQUEST_METHOD=POST CONTENT_LENGTH=1500000" exe "-cqws cgi-zero.r < /dev/zero"] out
prin out                                                ;== 1500000
