Tovra [Title: "Sound: the WAV loader, format conversion and the file sink"]
;; edition: tovra-view

; Every sound goes to a WAV file in the test's home, which is read back.
home: to-tovra-file get-env "HOME"
sink: join home %/sink.wav
set-env "TOVRA_SOUND_FILE" to-local-file sink

le: func [n size] [copy/part reverse debase/base to-hex n 16 size]
wav: func [channels rate bits samples /extra fmt-extra /between chunk /length n /fmt-len l] [
    fmt-extra: any [fmt-extra #{}]
    l: any [l 16 + length? fmt-extra]
    join #{} reduce [
        "RIFF" le 36 + length? samples 4 "WAVE" "fmt " le l 4
        le 1 2 le channels 2 le rate 4 le rate * channels * bits / 8 4
        le channels * bits / 8 2 le bits 2 fmt-extra any [chunk #{}]
        "data" le any [n length? samples] 4 samples
    ]
]
; The sink's format, data length and samples.
sink-info: func [/local b] [
    b: read/binary sink
    reduce [
        to integer! reverse copy/part skip b 22 2
        to integer! reverse copy/part skip b 24 4
        to integer! reverse copy/part skip b 34 2
        to integer! reverse copy/part skip b 40 4
        skip b 44
    ]
]

; ---- loading: 8 and 16 bits, mono and stereo, several rates -------------------------
foreach [ch rate bits samples] [
    1 8000 8 #{0080FF}
    2 11025 8 #{00FF8040}
    1 22050 16 #{0100FF7F0080}
    2 44100 16 #{00000100FFFF0080}
    1 48000 16 #{3412}
] [
    s: load wav ch rate bits samples
    print [s/type s/channels s/rate s/bits s/volume mold s/data]
]
;== sound 1 8000 8 0.5 #{0080FF}
;== sound 2 11025 8 0.5 #{00FF8040}
;== sound 1 22050 16 0.5 #{8001FFFF0000}
;== sound 2 44100 16 0.5 #{800080017FFF0000}
;== sound 1 48000 16 0.5 #{9234}
; extra bytes in the fmt chunk are skipped by its length
s: load wav/extra 1 11025 8 #{10} #{0000}
print [s/rate mold s/data]                              ;== 11025 #{10}
; a partial last frame is left out
s: load wav/length 2 11025 16 #{0100020003} 5
print mold s/data                                       ;== #{80018002}

; ---- corrupt WAV data raises bad-image, never reads past the end ---------------------
good: wav 1 11025 8 #{01020304}
run-table "bad wav" reduce [
    [load wav/between 1 11025 8 #{01} #{4C495354040000000000000000}] [error access/bad-image]
    [load wav/length 1 11025 8 #{0102} 3] [error access/bad-image]
    [load wav/length 1 11025 8 #{0102} -1] [error access/bad-image]
    [load wav/fmt-len 1 11025 8 #{0102} 1000] [error access/bad-image]
    [load wav/fmt-len 1 11025 8 #{0102} -8] [error access/bad-image]
    [load wav/fmt-len 1 11025 8 #{0102} 2] [error access/bad-image]
    [load wav 0 11025 8 #{0102}] [error access/bad-image]
    [load wav 3 11025 8 #{010203}] [error access/bad-image]
    [load wav 1 0 8 #{0102}] [error access/bad-image]
    [load wav 1 11025 24 #{010203}] [error access/bad-image]
    [load wav 1 11025 8 #{}] [error access/bad-image]
    [load wav 2 11025 16 #{010203}] [error access/bad-image]
    [load copy/part good 30] [error access/bad-image]
    [load copy/part good 40] [error access/bad-image]
    [load copy/part good 45] [error access/bad-image]
    [load head change skip copy good 12 "fmtX"] [error access/bad-image]
]
;== bad wav 16 cases
; every cut of a good file either loads or raises bad-image
bad: 0
repeat n (length? good) - 1 [
    if error? r: try [load copy/part good n] [
        if 'bad-image <> get in disarm r 'id [bad: bad + 1]
    ]
]
print bad                                               ;== 0

; ---- playing into the sink ------------------------------------------------------------
port: open sound://
print error-of [open sound://]                          ;== access/cannot-open
; a mono 16-bit sound plays as it is; the count is of frames
print insert port load wav 1 44100 16 #{0100FF7F0080}   ;== 3
wait port
set [ch rate bits len data] sink-info
print [ch rate bits len mold data]                      ;== 1 44100 16 6 #{0100FF7F0080}
; while the device is open, a new sound is converted to its format
print insert port make sound [channels: 2 bits: 8 rate: 22050 data: #{FF00FF00C0C0}]   ;== 3
wait port
set [ch rate bits len data] sink-info
print [ch rate bits len]                                ;== 1 44100 16 16
; stereo mixed to mono (7F 7F C0), 8 bits widened, 22050 doubled (5 frames
; from 3), then written little-endian and signed
print mold skip data 6                                  ;== #{00FF00FF00FF801F0040}
clear port

; ---- a device with fewer formats --------------------------------------------------------
; only 11025 Hz formats (indexes 0-3): 44100 is halved twice
set-env "TOVRA_SOUND_FORMATS" "15"
print insert port make sound [rate: 44100 bits: 16 data: #{8000 8000 8004 8004 8008 8008 8008 8008}]   ;== 8
wait port
set [ch rate bits len data] sink-info
print [ch rate bits len mold data]                      ;== 1 11025 16 4 #{02000800}
clear port
; 8000 Hz is kept as it is, and a device without it cannot open
set-env "TOVRA_SOUND_FORMATS" "1"
print error-of [insert port make sound [rate: 8000 bits: 8 data: #{80}]]   ;== access/cannot-open
clear port
; mono 8-bit 11025 only: a stereo 8-bit 22050 sound is mixed and halved
print insert port make sound [channels: 2 bits: 8 rate: 22050 data: #{0010 2030 4050 6070}]   ;== 4
wait port
set [ch rate bits len data] sink-info
print [ch rate bits len mold data]                      ;== 1 11025 8 2 #{1858}
clear port
set-env "TOVRA_SOUND_FORMATS" ""

; ---- bad sound objects ---------------------------------------------------------------
run-table "bad sounds" reduce [
    [insert port 1] [error script/invalid-arg]
    [insert port make object! [type: 'sound]] [error script/invalid-arg]
    [insert port make sound [data: #{}]] [error script/invalid-arg]
    [insert port make sound [data: "text"]] [error script/invalid-arg]
    [insert port make sound [channels: 3 data: #{0000}]] [error script/invalid-arg]
    [insert port make sound [bits: 12 data: #{0000}]] [error script/invalid-arg]
    [insert port make sound [rate: 0 data: #{0000}]] [error script/invalid-arg]
    [insert port make sound [volume: 1.5 data: #{0000}]] [error script/invalid-arg]
    [insert port make sound [volume: 2 data: #{0000}]] [error script/invalid-arg]
    [insert port make sound [type: 'noise data: #{0000}]] [error script/invalid-arg]
    [insert port make sound [volume: 1 data: #{0000}]] 1
    [insert port make sound [volume: none data: #{0000}]] 1
]
;== bad sounds 12 cases
print error-of [pick port 1]                            ;== script/bad-port-action
close port
; closed, a sound port opens again
close open sound://

; ---- the default sink: its cache folders are made when missing ---------------------------
; No sink named and no device (an empty ALSA configuration names none).
write join home %/empty-alsa.conf ""
set-env "ALSA_CONFIG_PATH" to-local-file join home %/empty-alsa.conf
set-env "TOVRA_SOUND_FILE" ""
set-env "XDG_CACHE_HOME" to-local-file join home %/not/yet/cache
port: open sound://
print insert port make sound [rate: 8000 bits: 8 data: #{808080}]   ;== 3
wait port
close port
print exists? join home %/not/yet/cache/tovra/sound.wav  ;== true
print "done"                                            ;== done
