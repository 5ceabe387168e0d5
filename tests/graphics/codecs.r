Tovra [Title: "Image codecs"]

code-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [get in disarm :e 'code] ['none-raised]
]
pixels: func [img /local out] [out: copy [] repeat i length? img [append out mold pick img i] out]
data: join system/script/path %data/codecs/

; ---- files written by other tools, pixel for pixel --------------------------------
; expected.txt: the file name, then the pixels a correct decoder gives ("|"
; between the frames of a GIF with several).
bad: copy []
foreach line read/lines data/expected.txt [
    parts: parse line " "
    name: first parts
    want: next parts
    img: load data/:name
    got: copy []
    either block? img [
        foreach frame img [append got pixels frame append got "|"]
        remove back tail got
    ] [got: pixels img]
    if got <> want [append bad name]
]
print [length? read/lines data/expected.txt mold bad]   ;== 52 []
