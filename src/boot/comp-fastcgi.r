Tovra [
    Title: "FastCGI"
    Name: fastcgi
    Version: 1.0.0
    Date: 13-Dec-2026
]

; In responder mode (started with a listening socket as standard input)
; the script runs once per request, with the request port as its input and
; output and the request's parameters as its CGI object.
queue-boot "FastCGI" 25 [
    if not zero? 8192 and system/options/boot-flags [
        unprotect 'launch
        launch: func [value] [print "Launch can only be used by launcher programs."]
        use [listen request cgi saved result] [
            listen: open fastcgi://
            forever [
                if error? try [request: first listen] [break]
                either error? try [cgi: get-modes request 'cgi] [
                    attempt [close request]
                ] [
                    saved: reduce [system/ports/input system/ports/output system/options/cgi]
                    system/ports/input: system/ports/output: request
                    system/options/cgi: cgi
                    if system/options/script [
                        ; The script's own failure ends only its request: the
                        ; client is answered 500 and the web server logs why.
                        if error? set/any 'result try [do-boot system/options/script system/script/args none] [
                            attempt [set-modes request [failed: :result]]
                        ]
                    ]
                    system/ports/input: saved/1
                    system/ports/output: saved/2
                    system/options/cgi: saved/3
                    error? try [close request]
                ]
            ]
            attempt [close listen]
        ]
        system/options/script: none
        system/script/args: none
    ]
]
