Tovra [Title: "Start-up: the booted state depends on the edition, not on the host"]
;; timeout: 300

; Start-up builds the edition's state (the core boot block, the base code,
; the components) before it reads anything of the run's host.  Each edition
; found beside this one boots twice, from two directories with different
; HOME, arguments and environment; what it shows of `system` (but for the
; host's own fields) and of every global word, in the order of the global
; context, must be the same text.  Where the build gives the executables a
; booted-heap image, they must start from it (TOVRA_HEAP_IMAGE_REQUIRED);
; a start cold (TOVRA_COLD_BOOT) must show the same again.
exe-dir: first split-path system/options/boot
home: dirize to-tovra-file get-env "HOME"
dump-script: join home %dump-state.r
write dump-script {Tovra []
host-fields: [options user script ports words]
; Words whose value is the run's: the system object itself (which holds
; the host's fields) and View's folder.
host-words: [system Tovra view-root]
as-line: func [v [any-type!]] [
    if unset? get/any 'v [return "unset"]
    replace/all any [attempt [mold/all :v] attempt [mold :v] join "?" type? :v] newline "^^^^/"
]
foreach w next first system [
    if not find host-fields w [print [w as-line get in system w]]
]
; The evaluator's counts go on from boot's, image or cold.
print ["evals" stats/evals]
print ["words" length? first system/words]
foreach w first system/words [
    print [w either find host-words w ["(host)"] [as-line get/any in system/words w]]
]
}
foreach dir [%run-a/ %run-b/] [make-dir join home dir]

state-of: func [exe [file!] dir [file!] env [block!] args [block!] /local out] [
    out: copy ""
    call/wait/output compose [
        "/usr/bin/env" "-u" "DISPLAY" "-C" (to-local-file join home dir) (env)
        (to-local-file exe) "-qws" (to-local-file dump-script) (args)
    ] out
    out
]

; Set by the build's test list when the executables carry images.
carries-image?: func [exe [file!]] [found? get-env "TOVRA_TEST_HEAP_IMAGE"]

foreach name [tovra-command tovra-pro tovra-view tovra-view-lite tovra-view-full] [
    exe: join exe-dir name
    either not exists? exe [print [name "missing"]] [
        env-a: reduce [join "HOME=" to-local-file join home %run-a/ "BOOT_STATE_A=1" "LANG=C.UTF-8"]
        image: either carries-image? exe [["TOVRA_HEAP_IMAGE_REQUIRED=1"]] [[]]
        a: state-of exe %run-a/ join env-a image ["one" "two"]
        b: state-of exe %run-b/ join reduce [join "HOME=" to-local-file join home %run-b/ "BOOT_STATE_B=2" "LANG=C" "TZ=UTC"] image []
        cold: state-of exe %run-a/ join env-a ["TOVRA_COLD_BOOT=1"] ["one" "two"]
        ; A dump too short to mean anything is a failure too.
        words: attempt [to integer! pick parse/all next find a "^/words " " ^/" 2]
        print [name either all [
            words words > 900 none? first-difference a b none? first-difference a cold
        ] ['same] [
            any [first-difference a b first-difference a cold join "short dump: " copy/part a 160]
        ]]
    ]
]
;== tovra-command same
;== tovra-pro same
;== tovra-view same
;== tovra-view-lite same
;== tovra-view-full same
