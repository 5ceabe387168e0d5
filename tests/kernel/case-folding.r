Tovra [Title: "Every case-insensitive operation folds letters through one pair of tables"]

; Besides A-Z and the Latin-1 letters, the 0x80 row holds four letters with
; a case pair: 8A/9A, 8D/9D, 8E/9E and 9F/FF.  The table runs once per
; pair, U the upper-case letter and L its lower-case one.
pairs: [
    "8A/9A" #"^(8A)" #"^(9A)"
    "8D/9D" #"^(8D)" #"^(9D)"
    "8E/9E" #"^(8E)" #"^(9E)"
    "9F/FF" #"^(9F)" #"^(FF)"
    "A/a" #"A" #"a"
    "C0/E0" #"^(C0)" #"^(E0)"
]

; Expectations that are blocks are evaluated with the pair's U and L.
table: [
    [uppercase join "x" L]                      [join "X" U]
    [lowercase join "X" U]                      [join "x" L]
    [uppercase L]                               [U]
    [lowercase U]                               [L]
    [uppercase/part join L L 1]                 [join U L]
    [equal? join "a" U join "A" L]              true
    [strict-equal? join "a" U join "a" L]       false
    [greater? join "a" L join "A" U]            false
    [index? find join "bc" U L]                 3
    [index? find/any join "bc" U join "*" L]    1
    [index? find/last join "b" U to string! L]  2
    [found? find/case join "bc" U L]            false
    [select make hash! reduce [to string! U 1] to string! L]   1
    [select reduce [to string! U 1] to string! L]               1
    [length? unique reduce [to string! U to string! L]] 1
    [sort reduce [join "b" L join "a" U]]       [reduce [join "a" U join "b" L]]
    [parse to string! U reduce [to string! L]]  true
    [parse to string! U reduce [L]]             true
    [parse/case to string! U reduce [L]]        false
    [equal? to word! join "w" U to word! join "w" L]    true
    [get to word! join "v" U]                   1
]

foreach [name U L] pairs [
    set to word! join "v" L 1
    rows: copy []
    foreach [code expected] table [
        append/only rows bind/copy code 'U
        append/only rows either block? expected [do bind/copy expected 'U] [expected]
    ]
    run-table name rows
]
;== 8A/9A 21 cases
;== 8D/9D 21 cases
;== 8E/9E 21 cases
;== 9F/FF 21 cases
;== A/a 21 cases
;== C0/E0 21 cases
