Tovra [Title: "load and save in the pro edition: no media"]
;; edition: tovra-pro

; a complete BMP file header is still just a binary here
bmp: #{424D3A000000000000003600000028000000010000000100000001001800000000000400000000000000000000000000000000000000FFFFFF00}
print equal? bmp load bmp                               ;== true
print error-of [save/bmp #{} 1]                         ;== script/feature-na
print error-of [save/png #{} 1]                         ;== script/feature-na
