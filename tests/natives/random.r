Tovra [Title: "Random generator edge cases"]

; the first number after start-up comes again after seeding with false
first-draw: random 1000000
random/seed false
probe first-draw = random 1000000       ;== true
random/seed false
probe first-draw = random 1000000       ;== true

draws: func [secure [logic!] /local out] [out: copy [] loop 5 [append out either secure [random/secure 1000000] [random 1000000]] out]

; the same seed gives the same sequence, in both modes
random/seed 7 a: draws false
random/seed 7 b: draws false
probe a = b                             ;== true
random/seed 7 c: draws true
random/seed 7 d: draws true
probe c = d                             ;== true
; and the two modes differ
probe a = c                             ;== false

probe random 1                          ;== 1
probe random -1                         ;== -1
probe random 0                          ;== 0
