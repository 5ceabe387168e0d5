Tovra [Title: "Start-up: a booted-heap image that is not the executable's own is never read"]
;; timeout: 300

; A copy of this executable with one field of its image's header changed
; (the magic, the format version, the length, the build id) must refuse the
; image: made to require it, it exits 3 with the reason; else it boots cold
; and runs as ever.  (Run where the build gives the executables images.)
exe: system/options/boot
home: dirize to-tovra-file get-env "HOME"
bytes: read/binary exe
; The header: magic (8 bytes), version (4), length (8), build id length
; (4), build id.  The magic's first copy is the reader's constant.
magic: to-binary "TOVRAHP^/"
at: index? find/last bytes magic
; The exit status and what it wrote (both streams) of a copy with the
; byte at offset of the image changed (none: unchanged).
run-damaged: func [offset [integer! none!] env [string!] /local copy-exe damaged out code] [
    copy-exe: join home %damaged-tovra
    damaged: copy bytes
    if offset [poke damaged at + offset to char! (pick damaged at + offset) xor 1]
    write/binary copy-exe damaged
    out: copy ""
    code: call/wait/output reduce ["/bin/sh" "-c" rejoin [
        "chmod +x " to-local-file copy-exe
        " && exec env -u TOVRA_COLD_BOOT -u DISPLAY " env " " to-local-file copy-exe
        " -q --do 'print 6 * 7' 2>&1"
    ]] out
    reduce [code trim/lines out]
]
foreach [what offset] [magic 0 version 8 length 12 build-id 24] [
    print [what "|" run-damaged offset "TOVRA_HEAP_IMAGE_REQUIRED=1" "|" run-damaged offset ""]
]
;== magic | 3 tovra: no booted-heap image read: made by another build, or damaged | 0 42
;== version | 3 tovra: no booted-heap image read: made by another build, or damaged | 0 42
;== length | 3 tovra: no booted-heap image read: made by another build, or damaged | 0 42
;== build-id | 3 tovra: no booted-heap image read: made by another build, or damaged | 0 42
; The undamaged copy reads it.
print run-damaged none "TOVRA_HEAP_IMAGE_REQUIRED=1"
;== 0 42
; Only a true TOVRA_COLD_BOOT asks for a cold boot: with 0 the image is
; still read (and a damaged one refused).
print run-damaged 0 "TOVRA_HEAP_IMAGE_REQUIRED=1 TOVRA_COLD_BOOT=0"
;== 3 tovra: no booted-heap image read: made by another build, or damaged
print run-damaged 0 "TOVRA_HEAP_IMAGE_REQUIRED=1 TOVRA_COLD_BOOT=1"
;== 0 42
