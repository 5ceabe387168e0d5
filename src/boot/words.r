; The built-in word list: section 4 of the core boot block.
;
; Native code names these words by position (counted from 0), ten to a
; line here so positions can be read off.  A set-word starts a group and
; stands for no word.  Event key codes count from `w_v:` (221): a special
; key's code is its position minus that of `w_v:`.  The build counts the
; words; native code names them by the generated W_* and WG_* constants.
; Only the words up to 280 are read by position (see the note there).

w: event clipboard object file directory console listen tcp udp                   ; 0
icmp dns local odbc oracle mysql crypt compress checksum name                     ; 10
sound serial ssl tls fastcgi ssl-listen tls-listen fastcgi-listen library shell   ; 20
registry envr odd even date weekday hour minute second year                       ; 30
month day time julian yearday zone size modified scheme until                     ; 40
skip end to into thru copy set some any opt                                       ; 50
- | allow ask throw quit net all read write                                       ; 60
execute catch query none false true on off yes no                                 ; 70
host user char short long int64 float double char* struct*                        ; 80
int char-array callback x y encrypt decrypt export full blowfish                  ; 90
cbc ecb des des2 des3 arcfour decompress tovra deflate accept                     ; 100
connect return save align reverse forward case no-case fork lines                 ; 110
no-wait direct seek binary port-modes status-change-date modification-date access-date owner-name group-name ; 120
owner-id group-id owner-read owner-write owner-execute group-read group-write group-execute world-read world-write ; 130
world-execute set-user-id set-group-id file-modes copy-modes creation-date archived hidden system broadcast ; 140
multicast-groups type-of-service keep-alive receive-buffer-size send-buffer-size multicast-interface multicast-ttl multicast-loopback no-delay async-modes ; 150
interfaces network-modes multicast loopback point-to-point forks pure comment script hold ; 160
owner-delete group-delete world-delete backup-date type creator full-path secure ciphers anon-dh ; 170
cgi ignore rijndael activity sha1 md5 md4 pkcs1 oaep ssl2                         ; 180
ssl3 ssl23 tls1 pro command title license system-modes signal-names signal        ; 190
read-fd write-fd except-fd uid gid pid endian big little window                   ; 200
winmsg escape tray prompt child break alpha rgb noinstall reinstall               ; 210
uninstall w_v: pane resize no-title no-border all-over activate-on-show min-size bezel ; 220
ibezel bevel ibevel nubs right center left justify top middle                     ; 230
bottom type time offset shift control face down alt-down up                       ; 240
alt-up move key scroll-line scroll-page over away active inactive double-click   ; 250
show hide draw home end page-up page-down insert close f1                         ; 260
f2 f3 f4 f5 f6 f7 f8 f9 f10 f11                                                   ; 270
f12                                                                               ; 280
; From 281 on no code reads a word by its position: these are the words of
; the effect, draw and view dialects, made here so that they exist from boot
; on; code finds them by spelling (canonical_word).  A new dialect word
; needs no entry in this list.
bold italic fixed underline clip fit tile tile-view colorize                      ; 281
flip blur sharpen rotate crop multiply add mix hsv gradient                       ; 290
aspect cross oval arrow luma tint contrast grayscale emboss reflect               ; 300
invert gradmul gradcol difference grid round extend chisel merge convolve         ; 310
anti-alias alphamul dither monochrome exclusive-colors disable-shared-memory screen-name screen-mode screen-depth parent ; 320
shadow smooth line polygon circle box text image pen fill-pen                     ; 330
font line-pattern arc spline curve ellipse gamma triangle line-width push         ; 340
reset-matrix transform shape hline vline qcurve curv qcurv fill-rule image-filter ; 350
invert-matrix line-cap line-join matrix scale skew translate flood fill activate  ; 360
maximize minimize restore dw: radial conic diamond linear diagonal cubic          ; 370
non-zero even-odd border nearest bilinear butt square rounded miter miter-bevel   ; 380
round bevel closed anti-aliased vectorial aliased normal repeat reflect end:      ; 390
