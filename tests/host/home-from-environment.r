Tovra [Title: "Home paths from the HOME environment variable"]
;; skip-torture
; A child interpreter with HOME set as given.
exe: to-local-file system/options/boot
write %homes.r "Tovra [] print system/options/home print system/user/home"
homes-with: func [home /local out] [
    out: copy ""
    call/output reform [join "HOME=" home exe "-qws homes.r"] out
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
