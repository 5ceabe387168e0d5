Tovra [Title: "Time edge cases"]

probe 0:00:01 - 0:00:00.5               ;== 0:00:00.5
probe -0:00:01 + 0:00:00.25             ;== -0:00:00.75

probe 1:00 * 3                          ;== 3:00
probe 1:00 * -2                         ;== -2:00
probe 10:00 / 2                         ;== 5:00
probe 10:00 / 3:00                      ;== 3
probe 10:00 // 3:00                     ;== 1:00

t: 1:30:45.5
print [t/hour t/minute t/second]        ;== 1 30 45.5
t: 1:30:45 t/minute: 10 probe t         ;== 1:10:45
t: 1:30:45 t/second: 5.25 probe t       ;== 1:30:05.25

probe make time! [1 30]                 ;== 1:30
probe make time! "abc"                  ;== none

probe odd? 0:00:01                      ;== true
probe odd? 0:00:01.5                    ;== false

; the clock's precise time is whole milliseconds
t: now/precise
r: (t/time/second * 1000) // 1
probe any [r < 1e-6 r > (1 - 1e-6)]     ;== true
