Tovra [
    Title: "Sound"
    Name: sound
    Version: 1.0.0
    Date: 13-Dec-2026
]

; The sound object: `data` holds interleaved frames, 8-bit samples unsigned
; (128 is silence), 16-bit samples most significant byte first with the
; sign bit inverted (32768 is silence).
system/standard/sound: make object! [
    type: 'sound
    rate: 44100
    channels: 1
    bits: 16
    volume: 0.5
    data: none
]
sound: system/standard/sound
protect 'sound
