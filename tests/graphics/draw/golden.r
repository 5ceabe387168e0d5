Tovra [Title: "DRAW: anti-aliased scenes against their golden images"]

; A scene passes when 99.5 % of its pixels are within 2 of the golden image
; in every channel: exact enough to catch a real change in coverage,
; loose enough for a library update that rounds an edge differently.
data: join system/script/path %data/
scenes: load data/scenes.r
close-enough: func [got [binary!] want [binary!] /local n bad d] [
    if (length? got) <> length? want [return "size differs"]
    n: (length? got) / 3 bad: 0
    repeat k n [
        d: 0
        repeat c 3 [d: max d abs (pick got k - 1 * 3 + c) - (pick want k - 1 * 3 + c)]
        if d > 2 [bad: bad + 1]
    ]
    either bad * 1000 <= (n * 5) ["ok"] [join bad " pixels off"]
]
foreach [name size cmds svg] scenes [
    i: draw size cmds
    print [name close-enough i/rgb read/binary join data ["golden-" name ".rgb"]]
]
;== circle-fill ok
;== ellipse-stroke ok
;== box-rotated ok
;== line-round ok
;== star-even-odd ok
;== rounded-box ok
;== curve-stroke ok
