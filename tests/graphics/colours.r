Tovra [Title: "Colour natives and the file requester's parameter checks"]
;; edition: tovra-view

run-table "rgb-to-hsv" [
    [rgb-to-hsv 0.0.0]          0.0.0
    [rgb-to-hsv 128.128.128]    0.0.128
    [rgb-to-hsv 255.255.255]    0.0.255
    [rgb-to-hsv 255.0.0]        255.255.255
    [rgb-to-hsv 0.255.0]        85.255.255
    [rgb-to-hsv 0.0.255]        170.255.255
    [rgb-to-hsv 255.0.0.77]     255.255.255.77
    [rgb-to-hsv 10.20.40]       155.191.40
]
;== rgb-to-hsv 8 cases
run-table "hsv-to-rgb" [
    [hsv-to-rgb 0.0.0]          0.0.0
    [hsv-to-rgb 0.0.128]        128.128.128
    [hsv-to-rgb 255.255.255]    255.0.0
    [hsv-to-rgb 0.255.255]      255.0.0
    [hsv-to-rgb 85.255.255]     0.255.0
    [hsv-to-rgb 170.255.255.9]  0.0.255.9
]
;== hsv-to-rgb 6 cases
; saturated colours go there and back within a step of each channel
ok: true
foreach c [200.30.40 12.200.99 90.90.250 250.250.10] [
    d: hsv-to-rgb rgb-to-hsv c
    repeat i 3 [if 3 < abs (pick c i) - (pick d i) [ok: false print [c d]]]
]
print ok                                                        ;== true

; bevels of a saturated edge colour: value up and down a quarter
i: to image! make face [size: 6x6 color: 0.0.0 edge: make edge [size: 1x1 color: 0.0.128 effect: 'bevel]]
print [pick i 1 pick i 36]                                      ;== 0.0.191.0 0.0.64.0

; the requester's parameter block is checked before anything opens
good: reduce ["Pick" "OK" %./ [] ["All"] [["*"]] true false]
print error-of [local-request-file copy/part good 7]            ;== script/invalid-arg
print error-of [local-request-file head change at copy good 3 "dir"]   ;== script/invalid-arg
print error-of [local-request-file head change/only at copy good 5 [1]]  ;== script/invalid-arg
print error-of [local-request-file head change/only at copy good 6 [[1]]]  ;== script/invalid-arg
