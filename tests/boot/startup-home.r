Tovra [Title: "Start-up: system/options/home from HOME"]

; Each case runs a fresh interpreter with HOME set as given.  An empty HOME
; names no home: the directory the interpreter started in takes its place.
exe: to-local-file system/options/boot
script: join to-tovra-file get-env "HOME" %/show-home.r
write script {Tovra [] print mold system/options/home}
foreach home ["/tmp/x/home" "/tmp/x/home/" "%/tmp/x/home" "%/tmp/x/home/" "%" ""] [
    out: copy ""
    call/wait/output reduce ["/usr/bin/env" join "HOME=" home exe "-qws" to-local-file script] out
    replace out mold system/script/path "<started in>"
    print [mold home trim/tail out]
]
;== "/tmp/x/home" %/tmp/x/home/
;== "/tmp/x/home/" %/tmp/x/home/
;== "%/tmp/x/home" %/tmp/x/home/
;== "%/tmp/x/home/" %/tmp/x/home/
;== "%" none
;== "" <started in>
