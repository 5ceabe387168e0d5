Tovra [Title: "Image codecs"]

pixels: func [img /local out] [out: copy [] repeat i length? img [append out mold pick img i] out]
data: join system/script/path %data/codecs/

; ---- files written by other tools, pixel for pixel --------------------------------
; expected.txt: the file name, then the pixels a correct decoder gives ("|"
; between the frames of a GIF with several), or the error code a corrupt
; file raises, or "size" and the image size.
bad: copy []
foreach line read/lines data/expected.txt [
    parts: parse line " "
    name: first parts
    want: next parts
    got: copy []
    either error? set/any 'img try [load data/:name] [
        append got form get in disarm :img 'code
    ] [
        either block? img [
            foreach frame img [append got pixels frame append got "|"]
            remove back tail got
        ] [
            either want/1 = "size" [append got reduce ["size" form img/size]] [got: pixels img]
        ]
    ]
    if got <> want [append bad name]
]
print [length? read/lines data/expected.txt mold bad]   ;== 82 []

; ---- round trips through save and load ------------------------------------------
i: make image! [3x2 [1.2.3 40.50.60.0 255.0.9.128 7.8.9.255 0.0.0.1 200.100.50]]
save/png b: copy #{} i
; (a fully transparent pixel reads back as transparent black)
print [pixels load b]   ;== 1.2.3.0 40.50.60.0 255.0.9.128 0.0.0.255 0.0.0.1 200.100.50.0
; every other 8-bit alpha value comes back as it went out
j: make image! 255x1
repeat k 255 [poke j k to tuple! reduce [k - 1 0 0 k - 1]]
save/png b: copy #{} j
print (pixels load b) = pixels j   ;== true
save/bmp b: copy #{} i
print [length? b pixels load b]   ;== 78 1.2.3.0 40.50.60.0 255.0.9.0 7.8.9.0 0.0.0.0 200.100.50.0
save/bmp b: copy #{} make image! [3x1 [1.2.3.255 4.5.6 7.8.9]]
print [length? b copy/part skip b 54 12]   ;== 66 #{030201060504090807000000}
; without transparency: colour type 2, 3-byte pixels
save/png b: copy #{} make image! [1x1 [9.8.7]]
print [b/26 pixels load b]   ;== 2 9.8.7.0
; the transparency is found however the image was built or changed
i: make image! [2x1 [1.2.3 4.5.6]]
save/png b: copy #{} i
poke i 2 4.5.6.255
save/png b: copy #{} i
print [b/26 pixels load b]   ;== 6 1.2.3.0 0.0.0.255

; ---- state does not carry over from one file to the next ---------------------------
; the second file's index 3 lies past its two-entry palette: black, not the
; entry the first file left
img: load data/png-c3-d2.png
print pixels load data/png-palette-short.png   ;== 1.2.3.0 0.0.0.0
