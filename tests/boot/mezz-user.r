Tovra [Title: "Mezzanine: preferences, start-up files, timing and protection"]
;; skip-torture
change-dir dirize to-tovra-file get-env "HOME"
print system/options/home = what-dir
;== true

; ---- set-user-name, write-user, save-user --------------------------------------------
set-user-name "Ann Lee"
show system/user/name
;== "Ann Lee"
system/user/email: ann@example.com
write-user
prefs: load/header %user.r
show prefs/1/Title
;== "User Preferences"
print date? prefs/1/Date
;== true
show next prefs
;== [
;==     set-net [ann@example.com none none none none none]
;==     set-user-name "Ann Lee"
;== ]
set-user-name none
write-user
show next load/header %user.r
;== [
;==     set-net [ann@example.com none none none none none]
;== ]
; save-user in a child interpreter with a home of its own, answering on its input
exe: to-local-file system/options/boot
make-dir %kid
write %kid/save.r "Tovra [] set-user-name {Bo} save-user"
run-kid: func [answer /local out] [
    out: copy ""
    call/input/output reform [join "HOME=" to-local-file clean-path %kid/ exe "-qws kid/save.r"] answer out
    out
]
print found? find/match run-kid "" "Saved the settings in "
;== true
show next load/header %kid/user.r
;== [
;==     set-net [none none none none none none]
;==     set-user-name "Bo"
;== ]
write %kid/user.r "Tovra [] set-user-name {Cy}"
show run-kid "n^/"
;== "^/Overwrite the current user.r file? "
show next load/header %kid/user.r
;== [set-user-name "Cy"
;== ]
out: run-kid "y^/"
print found? find/match out "^/Overwrite the current user.r file? Saved the settings in "
;== true
show next load/header %kid/user.r
;== [
;==     set-net [none none none none none none]
;==     set-user-name "Bo"
;== ]

; ---- do-boot: as given, then beside the dependent file, then in the home directory ----
make-dir %sub
write %sub/boot-a.r "Tovra [] ran: join {sub } system/script/args"
write %boot-a.r "Tovra [] ran: join {home } system/script/args"
ran: none
print do-boot %boot-a.r "x" none
;== true
show ran
;== "home x"
print do-boot %boot-a.r "y" %sub/main.r
;== true
show ran
;== "sub y"
print do-boot %no-such-boot.r none none
;== false
print do-boot %boot-a.r "z" %/no-such-dir/main.r
;== true
show ran
;== "home z"

; ---- link words and upgrade --------------------------------------------------------
show link-app?
;== none
show link?
;== false
show upgrade-url
;== none
upgrade
;== No upgrade address is set: there is nothing to fetch.
upgrade-url: http://example.com/upgrade.r
print error? try [upgrade]
;== true
upgrade-url: none

; ---- timing ---------------------------------------------------------------------------
t: dt [wait 0.05]
print all [time? t t >= 0:00:00.05 t < 0:00:05]
;== true
print same? :dt :delta-time
;== true
s: speed?/no-io
print all [block? s 3 = length? s integer? s/1 integer? s/2 integer? s/3]
;== true
s: speed?/times
print [length? s integer? s/7 decimal? s/8 exists? %tmp-junk.txt]
;== 8 true true false

; ---- protect-system: last, it protects what the rest would use -----------------------
protect-system
print error? try [append: none]
;== true
print error? try [set 'help none]
;== true
print error? try [system: none]
;== true
print function? :append
;== true
