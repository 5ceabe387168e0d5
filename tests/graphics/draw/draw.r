Tovra [Title: "DRAW dialect"]

arg-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [mold get in disarm :e 'arg1] ['none-raised]
]
red: 255.0.0 green: 0.255.0 blue: 0.0.255 white: 255.255.255
px: func [i p] [pick i p/y * i/size/x + p/x + 1]
lit: func [i /local n] [n: 0 repeat k length? i [if (pick i k) <> 0.0.0.0 [n: n + 1]] n]
; the smallest box holding every pixel that is not opaque black
bbox: func [i /local w x y x1 y1 x2 y2] [
    w: i/size/x x1: y1: 100000 x2: y2: -1
    repeat k length? i [
        if (pick i k) <> 0.0.0.0 [
            x: k - 1 // w y: k - 1 / w
            x1: min x1 x y1: min y1 y x2: max x2 x y2: max y2 y
        ]
    ]
    either x2 < 0 [none] [reduce [as-pair x1 y1 as-pair x2 y2]]
]
same-drawing: func [a b] [equal? draw 40x40 a draw 40x40 b]

; ---- the native ----------------------------------------------------------------------
i: draw 4x3 []
print [i/size lit i pick i 1]                          ;== 4x3 0 0.0.0.0
img: make image! 8x8
j: draw img [box 1x1 3x3]
print [same? img j lit img]                            ;== true 8
; with no points a box runs from 0x0 to the far corner, in the white default pen, unfilled
i: draw 10x10 [box]
print [px i 0x0 px i 9x9 px i 5x5 lit i]               ;== 255.255.255.0 255.255.255.0 0.0.0.0 36
print lit draw 30x30 [pen none box 10x10 20x20]        ;== 0

; empty and huge targets and coordinates
s: draw -5x3 [box]
print [mold draw 0x0 [box] s/size]                     ;== make image! [0x0 #{
;== }] 0x3
print error-of [draw 100000x100000 []]                 ;== script/no-memory
i: draw 20x20 [line 0x0 2000000000x2000000000 line-width 1e300 line 0x19 19x0 circle 10x10 1e15]
print i/size                                           ;== 20x20
print lit draw 20x20 [scale 1e200 1e200 line-pattern 1 1 pen 1.1.1 2.2.2 line 0x0 1x1 scale 0 0 line 0x0 5x5]   ;== 0

; ---- errors leave the image as it was ----------------------------------------------------
img: make image! 10x10
print [error-of [draw img [10x10]] arg-of [draw img [10x10]]]          ;== script/invalid-arg 10x10
print [error-of [draw img [box 1x1 8x8 text 1x1 %file.txt]] lit img]   ;== script/invalid-arg 0
print arg-of [draw img [text 1x1 %file.txt]]                            ;== %file.txt
print [arg-of [draw img [matrix [1 0 0 1 10]]] arg-of [draw img [matrix [1 0 0 1 10 x]]]]
;== [1 0 0 1 10] x
print [error-of [draw img [box 1x1 5x5 line undefined-word]] lit img]  ;== script/no-value 0
print [error-of [draw img [box 1x1 5x5 pen 1.2.3 "a" 3:00]]]           ;== script/invalid-arg

; ---- an error is reported near the command it is in, not near the call of draw ----------
near-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [mold/only get in disarm :e 'near] ['none-raised]
]
print near-of [draw img [pen red box 1x1 5x5 line 1x1 undefined-word]]   ;== line 1x1 undefined-word
print near-of [draw img [push [pen red line 1x1 undefined-word]]]        ;== line 1x1 undefined-word
print near-of [draw img [shape [move 1x1 line undefined-word]]]         ;== line undefined-word
print error-of [draw img [box #issue]]                                  ;== script/invalid-arg
; a third point is ignored by box
print [error-of [draw img [box 1x1 5x5 10x10]] lit img]                ;== none 16
; a push block holding itself stops at a depth limit
loop-block: [push loop-block]
print [error-of [draw img loop-block] lit img]                         ;== script/invalid-arg 16

; ---- arguments are told apart by datatype -------------------------------------------------
print [same-drawing [box 10x10 30x30 5] [box 5 10x10 30x30]]           ;== true
print [same-drawing [circle 20x20 10] [circle 10 20x20]]               ;== true
print [same-drawing [arc 20x20 10x10 0 90 closed] [arc closed 0 90 20x20 10x10]]   ;== true
c: 'box
print [same-drawing [c 10x10 20x20] [box 10x10 20x20]]                 ;== true
pos: 10x10
print [same-drawing [box pos 20x20] [box 10x10 20x20]]                 ;== true
o: make object! [p: 5x5]
print [same-drawing [box o/p 20x20] [box 5x5 20x20]]                   ;== true
print [same-drawing [BOX 5x5 20x20] [box 5x5 20x20]]                   ;== true

; ---- one pixel lines hit pixel centres -------------------------------------------------------
i: draw 12x12 [pen red line 0x5 10x5]
print [px i 5x5 px i 5x4 px i 5x6]                     ;== 255.0.0.0 0.0.0.0 0.0.0.0
i: draw 12x12 [anti-alias pen red line 0x5 10x5]
print [px i 5x5 px i 5x4 px i 5x6]                     ;== 255.0.0.0 0.0.0.0 0.0.0.0
; line reads only pairs as points; a lone point draws nothing
print [same-drawing [line 1x1 10 "x" 30x30] [line 1x1 30x30] lit draw 20x20 [line 5x5]]   ;== true 0
print same-drawing [line 1x1 30x1 30x30] [line 1x1 30x1 line 30x1 30x30]   ;== true

; ---- filled axis-aligned shapes are exact --------------------------------------------------------
i: draw 10x10 [pen none fill-pen blue box 2x2 5x5]
print [mold bbox i lit i px i 2x2]                          ;== [2x2 4x4] 9 0.0.255.0
i: draw 10x10 [pen none fill-pen 0.0.255.128 box 0x0 10x10]
print px i 3x3                                         ;== 0.0.126.0
print lit draw 10x10 [pen none fill-pen none box 0x0 10x10]   ;== 0
; pen and fill
i: draw 10x10 [pen red fill-pen blue box 2x2 7x7]
print [px i 2x2 px i 4x4 px i 7x7 px i 8x8]            ;== 255.0.0.0 0.0.255.0 255.0.0.0 0.0.0.0
; polygon closes itself; fill rules
i: draw 10x10 [pen none fill-pen white polygon 0x0 10x0 10x10 0x10]
print lit i                                            ;== 100
star: [polygon 20x2 31x36 2x14 38x14 9x36]
a: draw 40x40 compose [pen none fill-pen white fill-rule non-zero (star)]
b: draw 40x40 compose [pen none fill-pen white fill-rule even-odd (star)]
print [px a 20x20 px b 20x20 px b 20x8]                ;== 255.255.255.0 0.0.0.0 255.255.255.0
print [same-drawing compose [fill-pen white fill-rule 1 (star)] compose [fill-pen white fill-rule even-odd (star)]]   ;== true
print lit draw 10x10 [pen none fill-pen white polygon]   ;== 0

; ---- matrices ------------------------------------------------------------------------------------
print [same-drawing [rotate 370 box 10x10 25x25] [rotate 10 box 10x10 25x25]]     ;== true
print [same-drawing [rotate -370 box 10x10 25x25] [rotate -10 box 10x10 25x25]]   ;== true
print [same-drawing [rotate 10 box 10x10 25x25] [box 10x10 25x25]]                ;== false
print [same-drawing [translate 5x3 box 0x0 10x10] [box 5x3 15x13]]               ;== true
print [same-drawing [translate 5 3 box 0x0 10x10] [box 5x3 15x13]]               ;== true
print [same-drawing [scale 2x2 box 1x1 5x5] [line-width 2 box 2x2 10x10]]        ;== true
print [same-drawing [scale 2 3 pen none fill-pen white box 1x1 5x5] [pen none fill-pen white box 2x3 10x15]]   ;== true
print [same-drawing [matrix [1 0 0 1 5 3] box 0x0 10x10] [box 5x3 15x13]]        ;== true
print [same-drawing [translate 5x5 reset-matrix box 0x0 10x10] [box 0x0 10x10]]  ;== true
print [same-drawing [translate 5x5 invert-matrix box 10x10 20x20] [box 5x5 15x15]]   ;== true
print [same-drawing [push [translate 5x5 box 0x0 4x4] box 0x0 4x4] [box 5x5 9x9 box 0x0 4x4]]   ;== true
print [same-drawing [push translate 5x5 box 0x0 4x4] [translate 5x5 box 0x0 4x4]]   ;== true
print [same-drawing [skew 0 0 box 3x3 20x20] [box 3x3 20x20]]                     ;== true
print [same-drawing [skew 20 0 box 3x3 20x20] [box 3x3 20x20]]                    ;== false
print [same-drawing [skew 20x0 box 3x3 20x20] [skew 20 0 box 3x3 20x20]]          ;== true
; transform: rotation and scale about a centre, then a translation
print [same-drawing [transform 0 0x0 1 1 5x5 box 0x0 10x10] [box 5x5 15x15]]     ;== true
print [same-drawing [transform 0 10x10 2 2 0x0 pen none fill-pen white box 10x10 12x12] [pen none fill-pen white box 10x10 14x14]]   ;== true
print [same-drawing [transform 90 20x20 1 1 0x0 box 10x10 30x25] [rotate 0 translate 20x20 rotate 90 translate -20x-20 box 10x10 30x25]]   ;== true
; a singular matrix draws no fill, and nothing breaks
print lit draw 20x20 [scale 0 0 pen none fill-pen linear 0x0 0 10 0 1 1 red blue box 3x3 10x10]   ;== 0
; nor does one so nearly singular that its samples fall beyond what can be addressed
print lit draw 20x20 [pen none fill-pen linear 0x0 0 10 0 1e-9 1 red blue box 3x3 10x10]   ;== 0
print lit draw 20x20 [pen none fill-pen linear 0x0 0 10 0 1e-3 1 red blue box 3x3 10x10]   ;== 49

; ---- line settings ---------------------------------------------------------------------------------
print [same-drawing [line-width 0 line 1x1 20x25] [line 1x1 20x25]]         ;== true
print [same-drawing [line-width -3 line 1x1 20x25] [line 1x1 20x25]]        ;== true
print [same-drawing [line-width 5 line 5x5 30x30] [line 5x5 30x30]]         ;== false
print [same-drawing [line-width 6 line-cap round line 5x20 30x20] [line-width 6 line-cap rounded line 5x20 30x20]]   ;== true
print [same-drawing [line-width 6 line-cap square line 5x20 30x20] [line-width 6 line-cap 1 line 5x20 30x20]]        ;== true
print [same-drawing [line-width 6 line-cap square line 5x20 30x20] [line-width 6 line 5x20 30x20]]   ;== false
print [same-drawing [line-width 6 line-join round polygon 5x5 30x8 10x30] [line-width 6 line-join 2 polygon 5x5 30x8 10x30]]   ;== true
print [same-drawing [line-width 6 line-join bevel polygon 5x5 30x8 10x30] [line-width 6 polygon 5x5 30x8 10x30]]   ;== false
print [same-drawing [line-width 6 line-join miter-bevel polygon 5x5 30x8 10x30] [line-width 6 line-join 1 polygon 5x5 30x8 10x30]]   ;== true
print [same-drawing [anti-alias false line 1x1 30x17] [anti-alias line 1x1 30x17]]   ;== true
print [same-drawing [anti-alias true line 1x1 30x17] [line 1x1 30x17]]               ;== true
print [same-drawing [anti-alias line 1x1 30x17] [line 1x1 30x17]]                    ;== false

; ---- dashes ----------------------------------------------------------------------------------------
; the second pen colour is on the dashes, the pen in the gaps
i: draw 30x3 [line-pattern 4 4 pen red blue line 0x1 28x1]
print [px i 1x1 px i 5x1 px i 9x1]                     ;== 0.0.255.0 255.0.0.0 0.0.255.0
; without the pen the outline is not moved to pixel centres: the dashes straddle two rows
i: draw 30x3 [line-pattern 4 4 pen none blue line 0x1 28x1]
print [px i 1x0 px i 1x1 px i 5x1]                     ;== 0.0.127.0 0.0.127.0 0.0.0.0
i: draw 30x3 [line-pattern 5 3 2 3 pen none blue translate 0 0.5 line 0x1 28x1]
print [px i 4x1 px i 6x1 px i 8x1 px i 9x1 px i 11x1 px i 13x1]   ;== 0.0.255.0 0.0.0.0 0.0.255.0 0.0.255.0 0.0.0.0 0.0.255.0
; one number: no dashes, and the second pen is off
print [same-drawing [pen red blue line-pattern 4 line 0x1 28x1] [pen red line 0x1 28x1]]   ;== true
; zero, negative and tiny patterns draw no dashes (and do not hang)
print [same-drawing [line-pattern 0 0 pen red blue line 1x1 35x35] [pen red line 1x1 35x35]]         ;== true
print [same-drawing [line-pattern 0.01 0.01 pen red blue line 1x1 35x35] [pen red line 1x1 35x35]]   ;== true
print [same-drawing [line-pattern -5 -5 pen red blue line 1x1 35x35] [pen red line 1x1 35x35]]       ;== true
print [same-drawing [line-pattern 5 -5 pen red blue line 1x1 35x35] [pen red line 1x1 35x35]]        ;== true

; ---- arrows ----------------------------------------------------------------------------------------
plain: draw 40x40 [line 5x20 35x20]
print [equal? plain draw 40x40 [arrow 0x0 line 5x20 35x20]]   ;== true
a: draw 40x40 [arrow 1x0 line 5x20 35x20]
b: draw 40x40 [arrow 0x1 line 5x20 35x20]
f: draw 40x40 [arrow 2x2 line 5x20 35x20]
print [equal? a plain equal? b plain equal? a b equal? f a]   ;== false false false false
print [(lit a) > (lit plain) (lit b) > (lit plain)]                   ;== true true
; the end arrow sits at the end of the line, the start arrow at its start
print [(first second bbox a) > 35 (first first bbox b) < 5]   ;== true true

; ---- circles, ellipses, arcs, curves, splines ------------------------------------------------------
i: draw 40x40 [pen none fill-pen white circle 20x20 10]
print [mold bbox i px i 20x20]                              ;== [10x10 29x29] 255.255.255.0
i: draw 40x40 [pen none fill-pen white circle 20x20 10 5]
print mold bbox i                                           ;== [10x15 29x24]
print [same-drawing [circle 20x20 10 5] [ellipse 20x20 10x5]]   ;== true
print lit draw 20x20 [circle 10x10]                    ;== 0
; a pie closes through the centre; an open arc does not
pie: draw 40x40 [pen none fill-pen white arc 20x20 15x15 0 90 closed]
print [px pie 25x25 px pie 15x15]                      ;== 255.255.255.0 0.0.0.0
print [same-drawing [arc 20x20 15x15 0 90 closed] [arc 20x20 15x15 0 90 1]]    ;== true
print [same-drawing [arc 20x20 15x15 0 90] [arc 20x20 15x15 0 90 closed]]      ;== false
print [same-drawing [arc 20x20 15x15 0 720] [arc 20x20 15x15 0 360]]           ;== true
print [same-drawing [curve 5x5 20x35 35x5] [curve 5x5 20x35 35x5]]             ;== true
print [same-drawing [curve 5x5 20x35 35x5] [line 5x5 35x5]]                    ;== false
print [same-drawing [curve 5x5 10x35 30x35 35x5] [curve 5x5 20x35 35x5]]       ;== false
print [same-drawing [curve 5x5 35x35] [curve 5x5 35x35 35x35]]                 ;== true
print [same-drawing [spline 5x5 20x35 35x5] [line 5x5 20x35 35x5]]             ;== false
print [same-drawing [spline 5x5 20x35] [spline 5x5 20x35 35x5 spline]]         ;== false
print lit draw 40x40 [spline 5x5 20x35]                ;== 0
print [same-drawing [spline 5x5 20x35 35x5 8 closed] [spline 5x5 20x35 35x5 8 1]]   ;== true
print [same-drawing [spline 5x5 20x35 35x5 8 closed] [spline 5x5 20x35 35x5 8]]     ;== false

; ---- triangles ----------------------------------------------------------------------------------
; shaded: each corner its colour
i: draw 40x40 [pen none triangle 0x0 39x0 0x39 red green blue]
print [px i 1x1 px i 36x1 px i 1x36]                   ;== 235.9.10.0 6.238.10.0 6.10.238.0
; with two colours the third corner is the complement of the first, opacity too: clear
i: draw 40x40 [pen none triangle 0x0 39x0 0x39 red green]
print px i 1x36                                        ;== 0.15.14.0
; without colours it is filled with the fill colour (white before any fill-pen)
print [px draw 40x40 [pen none triangle 2x2 38x2 2x38] 5x5]   ;== 255.255.255.0
print [px draw 40x40 [pen none fill-pen red triangle 2x2 38x2 2x38] 5x5]   ;== 255.0.0.0
; two points: the third corner is (x1, y2)
print [same-drawing [triangle 2x2 30x30] [triangle 2x2 30x30 2x30]]   ;== true

; ---- clip ----------------------------------------------------------------------------------------
i: draw 20x20 [pen none fill-pen white box 0x0 20x2 clip 5x5 9x9 box 0x10 20x20 box 0x0 20x20]
print [mold bbox i px i 0x0 px i 5x5 px i 10x10]            ;== [0x0 19x9] 255.255.255.0 255.255.255.0 0.0.0.0

; ---- gradients -----------------------------------------------------------------------------------
g: func [spec] [draw 200x1 compose [pen none fill-pen (spec) box 0x0 200x1]]
i: g [linear 0x0 0 100 0 1 1 red blue]
print [px i 0x0 px i 50x0 px i 100x0 px i 199x0]       ;== 254.0.1.0 126.0.129.0 0.0.255.0 0.0.255.0
i: g [linear 0x0 0 100 0 1 1 red green blue]
print [px i 0x0 px i 50x0 px i 99x0]                   ;== 252.2.0.0 0.254.1.0 0.2.252.0
i: g [linear repeat 0x0 0 100 0 1 1 red blue]
print [px i 0x0 px i 100x0 px i 150x0]                 ;== 254.0.1.0 254.0.1.0 126.0.129.0
i: g [reflect 0x0 0 100 0 1 1 red blue linear]
print [px i 0x0 px i 99x0 px i 150x0 px i 199x0]       ;== 254.0.1.0 0.0.254.0 129.0.126.0 254.0.1.0
; the first of two kind words wins
print [equal? g [linear diamond 0x0 0 100 0 1 1 red blue] g [linear 0x0 0 100 0 1 1 red blue]]   ;== true
; a clear stop gives no paint where it holds
i: g [linear 0x0 0 100 0 1 1 red 0.0.255.255]
print [px i 150x0]                                     ;== 0.0.0.0
; no kind word: radial, normal spread
print [equal? g [0x0 0 100 0 1 1 red blue] g [radial normal 0x0 0 100 0 1 1 red blue]]   ;== true
i: draw 11x11 [pen none fill-pen diamond 5x5 0 5 0 1 1 red blue box 0x0 11x11]
print [px i 5x5 px i 0x5 px i 5x0 equal? px i 0x5 px i 9x5]   ;== 230.0.25.0 24.0.230.0 24.0.230.0 true
i: draw 11x11 [pen none fill-pen conic 5x5 0 360 0 1 1 red blue box 0x0 11x11]
print [px i 0x4 px i 10x5 px i 0x6]                    ;== 251.0.4.0 124.0.131.0 13.0.242.0
print lit draw 11x11 [pen none fill-pen cubic 5x5 0 5 0 1 1 red blue box 0x0 11x11]      ;== 121
print lit draw 11x11 [pen none fill-pen diagonal 5x5 0 5 0 1 1 red blue box 0x0 11x11]   ;== 121
; fewer than five numbers: a zero scale, no fill at all
print lit draw 11x11 [pen none fill-pen linear 5x5 0 5 red blue box 0x0 11x11]           ;== 0

; stops are the tuples: a keyword or none fills a colour slot but makes no stop
print lit draw 11x11 [pen none fill-pen linear none box 0x0 11x11]   ;== 0
i: draw 11x11 [pen none fill-pen linear 0x0 0 10 0 1 1 red box 0x0 11x11]
print [px i 0x0 px i 10x10 lit i]                      ;== 255.0.0.0 255.0.0.0 121

; ---- fill and pen patterns ------------------------------------------------------------------------
tile: make image! [2x1 [255.0.0 0.0.255]]
i: draw 6x2 [pen none fill-pen tile box 0x0 6x2]
print lit i                                            ;== 12
print [(px i 0x0) <> px i 1x0]                         ;== true
i: draw 20x20 [pen tile line 2x10 18x10]
print [0 < lit i lit draw 20x20 [pen tile line 2x10 2000000000x10]]   ;== true 0

; ---- images ---------------------------------------------------------------------------------------
sprite: make image! [2x2 [255.0.0 0.255.0 0.0.255 255.255.255]]
i: draw 6x6 [image sprite 2x2]
print [px i 2x2 px i 3x2 px i 2x3 px i 3x3 lit i]      ;== 255.0.0.0 0.255.0.0 0.0.255.0 255.255.255.0 4
i: draw 6x6 [image sprite]
print [px i 0x0 px i 1x1]                              ;== 255.0.0.0 255.255.255.0
; the key colour turns its pixels clear
i: draw 6x6 [image sprite 2x2 255.0.0]
print [px i 2x2 px i 3x2 lit i]                        ;== 0.0.0.0 0.255.0.0 3
; border keeps the outline
print [lit draw 8x8 [image sprite 2x2] lit draw 8x8 [image sprite 2x2 border]]   ;== 4 9
; into a rectangle: scaled with the filter, each image pixel on a 4x4 block
i: draw 8x8 [image-filter nearest image sprite 0x0 8x8]
print [px i 0x0 px i 3x3 px i 4x0 px i 7x3 px i 0x7 px i 7x7 lit i]   ;== 255.0.0.0 255.0.0.0 0.255.0.0 0.255.0.0 0.0.255.0 255.255.255.0 64
i: draw 8x8 [image-filter bilinear image sprite 0x0 8x8]
print [px i 0x0 px i 3x0 px i 7x0 lit i]               ;== 255.0.0.0 159.96.0.0 0.255.0.0 64
; into its own size an image lands on exactly its pixels, whatever the filter,
; with two, three or four points, with a border, or through a translation
grid4: make image! 4x4
repeat k 16 [poke grid4 k to tuple! reduce [k * 15 255 - (k * 15) k * 7]]
at-point: draw 6x6 [image grid4 1x1]
bordered: draw 6x6 [image grid4 1x1 border]
foreach f [nearest bilinear] [
    print [f
        equal? at-point draw 6x6 compose [image-filter (f) image grid4 1x1 5x5]
        equal? at-point draw 6x6 compose [image-filter (f) image grid4 1x1 5x1 5x5]
        equal? at-point draw 6x6 compose [image-filter (f) image grid4 1x1 5x1 5x5 1x5]
        equal? bordered draw 6x6 compose [image-filter (f) image grid4 1x1 5x5 border]
        equal? at-point draw 6x6 compose [image-filter (f) translate 1x1 image grid4 0x0]
        equal? bordered draw 6x6 compose [image-filter (f) translate 1x1 image grid4 0x0 border]
    ]
]
;== nearest true true true true true true
;== bilinear true true true true true true
print [equal? draw 8x8 [image-filter 0 image sprite 0x0 8x8] draw 8x8 [image-filter nearest image sprite 0x0 8x8]]   ;== true
print [equal? draw 8x8 [image sprite 0x0 8x0 8x8] draw 8x8 [image sprite 0x0 8x8]]             ;== true
print [equal? draw 8x8 [image sprite 0x0 8x0 8x8 0x8] draw 8x8 [image sprite 0x0 8x8]]         ;== true
; a quadrilateral that folds onto itself draws no image
print lit draw 8x8 [image sprite 0x0 0x0 0x0 0x0]     ;== 0
; with a matrix the image is resampled, not copied
print [equal? draw 6x6 [image sprite 2x2] draw 6x6 [translate 0.5 0 image sprite 2x2]]   ;== false
; semi-transparent images scaled stay within range
half: make image! [2x2 255.255.255 127]
i: draw 8x8 [fill-pen white pen none box 0x0 8x8 image half 0x0 8x8]
print [px i 4x4]                                       ;== 254.254.254.0
print lit draw 8x8 [image]                            ;== 0

; ---- the shape sub-dialect -------------------------------------------------------------------------
sh: func [blk] [draw 40x40 compose/only [pen none fill-pen white shape (blk)]]
print [equal? sh [move 10x10 'line 10x0 0x10] sh [move 10x10 line 20x10 20x20]]   ;== true
i: sh [move 10x10 'line 10x0 0x10]
print [px i 18x12 px i 11x18]                          ;== 255.255.255.0 0.0.0.0
print [equal? sh [move 10x10 hline 30 vline 30] sh [move 10x10 line 30x10 30x30]]   ;== true
print [equal? sh [move 10x10 'hline 20 'vline 20] sh [move 10x10 line 30x10 30x30]]  ;== true
print [equal? sh [move 5x5 curve 0x0 10x0 10x10 20x10 20x20 30x20] sh [move 5x5 curve 0x0 10x0 10x10 curve 20x10 20x20 30x20]]   ;== true
print [equal? sh [move 5x5 curve 0x0 10x0 10x10 20x10 20x20 30x20] sh [move 5x5 curve 0x0 10x0 10x10]]   ;== false
print [equal? sh [move 5x5 curve 0x0 10x0] sh [move 5x5]]   ;== true
print [equal? sh [move 5x5 curv 30x5 30x30] sh [move 5x5 curve 5x5 30x5 30x30]]   ;== true
print [equal? sh [move 5x5 qcurve 30x5 30x30] sh [move 5x5 line 30x30]]          ;== false
print [equal? sh [move 5x5 qcurv 30x30] sh [move 5x5 qcurve 5x5 30x30]]          ;== true
print [equal? sh [move 5x5 arc 30x30 20] sh [move 5x5 line 30x30]]               ;== false
print [equal? sh [move 5x5 arc 30x30 20] sh [move 5x5 arc 30x30 20 20 0]]        ;== true
print [equal? sh [move 5x5 arc 30x30 20 false true] sh [move 5x5 arc 30x30 20]]  ;== false
print [equal? sh [move 5x5 arc 30x30 -20] sh [move 5x5 arc 30x30 20 true]]       ;== true
print [equal? sh [move 10x10 20x10 line 20x30] sh [move 10x10 line 20x10 move 20x10 line 20x30]]   ;== true
print [lit sh [] lit sh [hline 10]]                    ;== 0 0
print [error-of [sh [5x5 move 5x5]] lit sh [move 5x5 5]]  ;== script/invalid-arg 0
print [equal? sh [move 10x10 line 30x10 30x30 box 1x1 2x2] sh [move 10x10 line 30x10 30x30]]   ;== true

; ---- text ------------------------------------------------------------------------------------------
sans: make object! [name: "DejaVu Sans" style: none size: 12]
t: draw 60x40 [font sans text 10x10 "Hi"]
b: bbox t
print [0 < lit t b/1/x >= 10 b/1/x < 14 b/1/y >= 10 b/2/y <= 22]   ;== true true true true true
; wider text draws wider
print [(first second bbox draw 80x20 [font sans text 0x0 "WWW"]) > first second bbox draw 80x20 [font sans text 0x0 "iii"]]   ;== true
; a line feed starts again at x and one size lower
t: draw 60x60 [font sans text 10x10 "Hi^/Hi"]
b: bbox t
print [b/1/x >= 10 b/1/x < 14 b/2/y >= 32 b/2/y <= 34]  ;== true true true true
; underline: two rows under the text
u: make object! [name: "DejaVu Sans" style: [underline] size: 12]
t: draw 60x40 [font u pen red text 10x10 "Hi"]
print [px t 10x23 px t 10x24 px t 10x25 px t 10x22]    ;== 255.0.0.0 255.0.0.0 0.0.0.0 0.0.0.0
; aliased text uses whole pixels only
t: draw 60x40 [font sans text 10x10 "Hi" aliased]
n: 0 repeat k length? t [if all [(pick t k) <> 0.0.0.0 (pick t k) <> 255.255.255.0] [n: n + 1]]
print [0 < lit t n]                                    ;== true 0
print [equal? draw 60x40 [font sans text 10x10 "Hi" 2] draw 60x40 [font sans text 10x10 "Hi" aliased]]   ;== true
print lit draw 60x40 [font sans text 10x10 "Hi" 3]     ;== 0
; a size that is not positive is 12
z: make object! [name: "DejaVu Sans" style: none size: 0]
print [equal? draw 60x40 [font z text 10x10 "Hi"] draw 60x40 [font sans text 10x10 "Hi"]]   ;== true
big: make object! [name: "DejaVu Sans" style: [bold] size: 24]
print [(lit draw 80x40 [font big text 0x0 "Hi"]) > lit draw 80x40 [font sans text 0x0 "Hi"]]   ;== true
; a size past the largest draws at the largest, and only the glyphs drawn
; are made: a 10000-pixel "I" whose baseline lies 42 rows down inks them
huge: make object! [name: "DejaVu Sans" style: none size: 10000]
most: make object! [name: "DejaVu Sans" style: none size: 8192]
t: draw 1500x100 [font huge text 0x-8150 "I"]
print [0 < lit t equal? t draw 1500x100 [font most text 0x-8150 "I"]]   ;== true true
; characters the font lacks are skipped; later shapes are still drawn
t: draw 60x40 [font sans text 10x10 "H^(01)i" box 50x30 55x35]
print [px t 50x30 equal? t draw 60x40 [font sans text 10x10 "Hi" box 50x30 55x35]]   ;== 255.255.255.0 true
print [equal? draw 60x40 [font sans text 10x10 "H^(01)i" vectorial] draw 60x40 [font sans text 10x10 "Hi" vectorial]]   ;== true
; vectorial text is made of outline shapes: pen none and a fill draw filled glyphs
v: draw 60x40 [font sans pen none fill-pen white text 10x10 "Hi" vectorial]
o: draw 60x40 [font sans text 10x10 "Hi" vectorial]
print [0 < lit v 0 < lit o equal? v o]                 ;== true true false
print [equal? draw 60x40 [font sans text 10x10 "Hi" vectorial] draw 60x40 [font sans text 10x10 "Hi" 1]]   ;== true
; along a guide path of three points, not with two
p3: draw 80x60 [font sans text "Hi" vectorial 5x50 40x5 75x50]
p2: draw 80x60 [font sans text "Hi" vectorial 5x50 40x5]
print [0 < lit p3 equal? p2 draw 80x60 [font sans text 5x50 "Hi" vectorial]]   ;== true true
print [equal? draw 60x40 [text 10x10 "Hi"] draw 60x40 [font 5 text 10x10 "Hi"]]   ;== true

; ---- gamma -----------------------------------------------------------------------------------------
print [same-drawing [gamma 2 line 1x1 30x17] [line 1x1 30x17]]    ;== false
print [same-drawing [gamma 1 line 1x1 30x17] [line 1x1 30x17]]    ;== true
; no number is gamma 0, and a negative gamma is taken as 0: only full cover paints
print [same-drawing [gamma line 1x1 30x17] [gamma -2 line 1x1 30x17]]   ;== true
i: draw 40x40 [gamma line 1x1 30x17]
n: 0 repeat k length? i [if all [(pick i k) <> 0.0.0.0 (pick i k) <> 255.255.255.0] [n: n + 1]]
print n                                                ;== 0

; ---- words that do nothing here ----------------------------------------------------------------------
print [same-drawing [flood 3x3 hline 5 vline 5 move 3x3 box 1x1 9x9] [box 1x1 9x9]]   ;== true
print [same-drawing [qcurv 3x3 qcurve 4x4 curv 5x5 box 1x1 9x9] [box 1x1 9x9]]      ;== true
