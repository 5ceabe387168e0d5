Tovra [
    Title: "Command Shell Access"
    Name: shell
    Version: 1.0.0
    Date: 12-Dec-2026
]

call: native [
    "Executes a shell command to run another process."
    cmd [string! file! block!] "The shell command or file"
    /input "Redirects in to stdin"
    in [any-string! port! file! url! none!]
    /output "Redirects stdout to out"
    out [string! binary! port! file! url! none!]
    /error "Redirects stderr to err"
    err [string! binary! port! file! url! none!]
    /wait "Runs command and waits for exit"
    /console "Runs command with I/O redirected to console"
    /shell "Forces command to be run from shell"
    /info "Return process information object"
    /show "Show the output in a console window"
]
