Tovra [Title: "Environment, process and browser natives"]

; ---- get-env, set-env, list-env -----------------------------------------------
print string? get-env "PATH"                            ;== true
print mold get-env "TOVRA_TEST_NEVER_SET"               ;== none
set-env "TOVRA_T1" {a "b" c}
print mold get-env "TOVRA_T1"                           ;== {a "b" c}
set-env "TOVRA_T1" "x"
print mold get-env "TOVRA_T1"                           ;== "x"
print mold get-env "%TOVRA_T1%/y %TOVRA_NOPE% 100%"    ;== "x/y %TOVRA_NOPE% 100%"
print mold get-env "%TOVRA_T1%%TOVRA_T1%"               ;== "xx"
; none and the empty string remove the variable
set-env "TOVRA_T1" none
print mold get-env "TOVRA_T1"                           ;== none
set-env "TOVRA_T1" "y"
set-env "TOVRA_T1" ""
print mold get-env "TOVRA_T1"                           ;== none
print unset? set-env "TOVRA_T2" "2"                     ;== true
e: list-env
print block? e                                          ;== true
print even? length? e                                   ;== true
print select e "TOVRA_T2"                               ;== 2
print new-line? find e "TOVRA_T2"                       ;== true
print (select e "HOME") = get-env "HOME"                ;== true
print mold access-os 'pid                               ;== none
print mold do-browser "x"                               ;== none

; ---- path forms ----------------------------------------------------------------
print mold to-local-file %/home/a/b.txt                 ;== "/home/a/b.txt"
print mold to-local-file "rel/x"                        ;== "rel/x"
print mold to-local-file %/                             ;== "/"
print mold to-tovra-file "/tmp/a b"                     ;== %/tmp/a%20b
print mold to-tovra-file "//srv/x"                      ;== %/srv/x

; ---- wrong values: each raises its error -----------------------------------------
foreach [code blk] [
    script/expect-arg [get-env 1]
    script/expect-arg [set-env "A" 1]
    script/invalid-arg [set-env "" "x"]
    script/invalid-arg [set-env "A=B" "x"]
    script/feature-na [launch {"quoted"}]
    script/feature-na [launch/as-is "x"]
    script/expect-arg [launch 1]
    access/invalid-path [to-local-file %//x]
    script/expect-arg [to-local-file 1]
    script/expect-arg [to-tovra-file 1]
    script/expect-arg [browse 1]
    script/expect-arg [run 1]
    script/expect-arg [set-browser-path 1]
    script/expect-arg [access-os 1]
] [if code <> error-of blk [print ["wrong error for" mold blk error-of blk]]]

; ---- browse starts the browser command with the target as one argument ------------
; The "browser" is this interpreter running a recorder script that saves its
; arguments; the test empties the file and waits for it to fill.
home: dirize to-file get-env "HOME"
recorder: home/record.r
save recorder compose/deep [Tovra [] save (home/args.r) system/options/args]
wait-args: func [/local t0 r] [
    t0: now/precise
    until [any [
        all [block? r: attempt [load home/args.r] not empty? r]
        (difference now/precise t0) > 0:0:20
    ]]
    r
]
save home/args.r []
print mold set-browser-path rejoin ["" system/options/boot " -qws " recorder " %1"]   ;== none
print unset? browse {a "b" c}                           ;== true
print mold wait-args                                    ;== [{a "b" c}]
save home/args.r []
browse "x'; echo $HOME"
print mold wait-args                                    ;== ["x'; echo $HOME"]
; a file is resolved against the script directory
save home/args.r []
browse %some/file.html
print wait-args = reduce [join to-local-file system/script/path "some/file.html"]   ;== true
; a target cannot pass for one of the browser's options
print error-of [browse "--remote-debugging-port=9222"]   ;== script/invalid-arg
save home/args.r []
browse %-x.html
print wait-args = reduce [join to-local-file system/script/path "-x.html"]   ;== true
print file? set-browser-path none                       ;== true
print mold set-browser-path none                        ;== none

; $BROWSER serves when no command is set; "%s" marks the target
set-env "BROWSER" rejoin ["" system/options/boot " -qws " recorder " pre %s"]
save home/args.r []
browse "http://example.com/?a=1&b=2"
print wait-args = ["pre" "http://example.com/?a=1&b=2"]     ;== true

; No browser at all: the failure is raised, never silent.
set-env "BROWSER" none
set-env "PATH" "/nonexistent-dir"
print error-of [browse "x"]                             ;== script/call-fail
print run %x.txt                                        ;== false
