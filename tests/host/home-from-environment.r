Tovra [Title: "Home paths from the HOME environment variable"]
;; skip-torture
; A child interpreter with HOME set as given.
; Its script lives in the test's own home directory.
exe: to-local-file system/options/boot
script: join dirize to-tovra-file get-env "HOME" %homes.r
write script "Tovra [] print system/options/home print system/user/home"
homes-with: func [home /local out] [
    out: copy ""
    call/output reform [join "HOME=" home exe "-qws" to-local-file script] out
    out
]
; "%path" is the language's form for the options; the user's home keeps HOME's text.
prin homes-with "%/srv/home"
;== /srv/home/
;== %/srv/home/
prin homes-with "/srv/home"
;== /srv/home/
;== /srv/home/
prin homes-with "/srv/home/"
;== /srv/home/
;== /srv/home/
; With no HOME at all (a CGI run) the options' home is the current directory
; and the user's home stays none.
write script {Tovra [] print [system/options/home mold system/user/home]}
out: copy ""
call/output reform ["cd /tmp && env -u HOME" exe "-qws" to-local-file script] out
prin out
;== /tmp/ none
