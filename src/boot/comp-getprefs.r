Tovra [
    Title: "Network Auto-Configure"
    Name: getprefs
    Version: 1.10.0
    Date: 13-Dec-2026
]

; The settings come first from the registry (the file-backed store the
; registry natives keep), where the keys of the Windows browsers and mail
; clients are looked for as they were there; then, for what it did not give,
; from the environment, where Linux desktops, curl and wget keep them: the
; proxy in ALL_PROXY, HTTP_PROXY or HTTPS_PROXY (upper or lower case), the
; hosts to reach directly in NO_PROXY, the user's address in EMAIL.  Only
; definitions run here and in the browser step, so loading cannot fail.

netscan: make object! [
    ; A registry value, none when missing, empty, or no registry is here.
    reg: func [key id /hkcr /local v] [
        if not value? 'get-reg [return none]
        v: attempt [either hkcr [get-reg/hkcr key id] [get-reg key id]]
        if all [string? v not empty? v] [v]
    ]
    ; The default browser's command, cut before its "%1 argument.
    browser-command: func [/local cmd at] [
        cmd: any [reg/hkcr "http\shell\open\command" "" ""]
        if at: find cmd {"%} [cmd: copy/part cmd at]
        trim cmd
    ]
    ; Mail settings of the registered mailer: e-mail, smtp, pop, name.
    mail-settings: func [
        mailer [string!] /local acct path out file text v
    ] [
        out: reduce [none none none none]
        case [
            find mailer "express" [path: ["Software\Microsoft\Internet Account Manager" "Microsoft\Internet Account Manager"]]
            find mailer "outlook" [path: ["Software\Microsoft\Office\8.0\Outlook\OMI Account Manager" "Software\Microsoft\Office\Outlook\OMI Account Manager"]]
            find mailer "eudora" [
                ; The last word of the command line names the preference file.
                if file: reg "Software\Qualcomm\Eudora\CommandLine" "Current" [
                    file: last parse file none
                    replace/all file "\" "/"
                    if find file ":" [replace file ":" "" insert file "/"]
                    if text: attempt [read/lines to-file file] [
                        foreach line text [
                            foreach [key pos] ["ReturnAddress=" 1 "SMTPServer=" 2 "PopServer=" 3 "RealName=" 4] [
                                if find/match line key [poke out pos trim copy skip line length? key]
                            ]
                        ]
                    ]
                ]
                return out
            ]
        ]
        if none? path [return out]
        foreach p path [if acct: reg p "Default Mail Account" [path: p break]]
        if acct [
            acct: rejoin [path "\Accounts\" acct]
            out/1: reg acct "SMTP Email Address"
            out/2: reg acct "SMTP Server"
            out/3: reg acct "POP3 Server"
        ]
        out
    ]
    ; The preferences file of the Netscape user the registry names.  Here
    ; the browsers of that line keep a profile folder under the home
    ; directory, listed by name in a profiles.ini beside it; Netscape for
    ; Unix kept one preferences.js.
    netscape-prefs: func [user [string!] /local home ini name path rel file] [
        home: dirize to-tovra-file any [get-env "HOME" "/"]
        foreach base [%.mozilla/firefox/ %.thunderbird/ %.mozilla/seamonkey/ %.netscape/] [
            base: join home base
            if ini: attempt [read/lines join base %profiles.ini] [
                name: path: none  rel: true
                foreach line append ini "[" [
                    case [
                        find/match line "[" [
                            if all [name = user path] [
                                file: join dirize either rel [join base path] [to-tovra-file path] %prefs.js
                                if exists? file [return file]
                            ]
                            name: path: none  rel: true
                        ]
                        find/match line "Name=" [name: copy skip line 5]
                        find/match line "Path=" [path: copy skip line 5]
                        find/match line "IsRelative=" [rel: "0" <> copy skip line 11]
                    ]
                ]
            ]
            if all [not empty? user  exists? file: rejoin [base user %/prefs.js]] [return file]
        ]
        if exists? file: join home %.netscape/preferences.js [file]
    ]
    ; A preference: the text between the quoted name with its separator and
    ; the closing ");" on the same line, quotes taken off a string; none
    ; when the name is not set.
    pref: func [lines [block!] name [string!] /local key at v] [
        key: rejoin [{"} name {",}]
        foreach line lines [
            if all [at: find line key  v: find at: skip at length? key ");"] [
                v: trim copy/part at v
                if all [#"^"" = first join v " "  #"^"" = last v  (length? v) >= 2] [v: copy/part next v (length? v) - 2]
                if not empty? v [return v]
            ]
        ]
        none
    ]
    ; The Netscape user's preference lines, none when the registry names no
    ; user or the file is not found.
    netscape-lines: func [/local user file] [
        all [
            user: reg "Software\Netscape\Netscape Navigator\biff" "CurrentUser"
            file: netscape-prefs user
            attempt [read/lines file]
        ]
    ]
    ; A manual proxy of the Netscape preferences: a SOCKS host gives a socks
    ; proxy, else the HTTP host a generic one.
    netscape-proxy: func [lines /local host port] [
        port: func [name default /local n] [
            either all [n: pref lines name  n: attempt [to-integer n]  n > 0] [n] [default]
        ]
        if "1" <> pref lines "network.proxy.type" [return none]
        if host: pref lines "network.proxy.socks" [
            return reduce ['socks host port "network.proxy.socks_port" 1080]
        ]
        if host: pref lines "network.proxy.http" [
            reduce ['generic host port "network.proxy.http_port" 80]
        ]
    ]
    ; Internet Explorer's proxy, when enabled: type, host and port.
    ie-proxy: func [/local key on parts at] [
        key: "Software\Microsoft\Windows\CurrentVersion\Internet Settings"
        on: reg key "ProxyEnable"
        if any [none? on "0" = trim copy on] [return none]
        if none? parts: reg key "ProxyServer" [return none]
        parts: parse/all parts ":=;"
        foreach [name type] ["socks" socks "http" generic] [
            if all [at: find parts name (length? at) >= 3] [
                return reduce [type at/2 attempt [to-integer at/3]]
            ]
        ]
        if (length? parts) >= 2 [reduce ['generic parts/1 attempt [to-integer parts/2]]]
    ]
    env: func [names [block!] /local v] [
        foreach n names [
            if all [v: get-env n not empty? v: trim copy v] [return v]
        ]
        none
    ]
    ; A proxy setting: an optional scheme ("socks5://", "http://"), an
    ; optional user and password, the host and an optional port.  Answers
    ; type, host, port, user and password, or none when it does not parse.
    split-proxy: func [text [string!] /local type rest at user pass host port digits] [
        digits: charset "0123456789"
        type: 'generic
        if at: find text "://" [
            type: select [
                "socks5" socks5 "socks5h" socks5 "socks4" socks4 "socks4a" socks4
                "socks" socks "http" generic
            ] lowercase copy/part text at
            ; An https:// proxy wants TLS to the proxy itself, which the
            ; schemes do not speak: such a setting is not taken.
            if none? type [return none]
            text: skip at 3
        ]
        rest: copy/part text any [find text "/" tail text]
        user: pass: none
        if at: find/last rest "@" [
            user: copy/part rest at
            rest: copy next at
            if at: find user ":" [pass: dehex copy next at user: copy/part user at]
            user: dehex user
        ]
        port: none
        if all [at: find/last rest ":" not find at "]"] [
            if not parse/all next at [some digits] [return none]
            port: to-integer next at
            rest: copy/part rest at
        ]
        if empty? rest [return none]
        if none? port [port: either find [socks socks4 socks5] type [1080] [80]]
        reduce [type rest port user pass]
    ]
    ; NO_PROXY entries as bypass patterns: "example.org" and ".example.org"
    ; both cover the domain's hosts.
    bypass-list: func [text /local out] [
        out: copy []
        if none? text [return out]
        foreach item parse/all text ", " [
            if not empty? item [
                either #"." = first item [append out join "*" item] [
                    append out item
                    if not find item "*" [append out join "*." item]
                ]
            ]
        ]
        unique out
    ]
]

; The browser the registry names, if any, is the one browse starts: the
; registry is this user's, so it is read at start-up.
queue-boot "Browser" 30 [attempt [if not empty? netscan/browser-command [set-browser-path netscan/browser-command]]]

get-net-info: func [
    "Finds the user's e-mail address, mail servers and proxy and hands them to set-net."
    /local email p px mailer mail ns
] [
    ; set-net comes with the protocols; without them there is nothing to set.
    if not component? 'protocols [return false]
    mailer: any [netscan/reg/hkcr "mailto\shell\open\command" "" ""]
    mail: netscan/mail-settings lowercase copy mailer
    p: none
    if all [
        any [find mailer "netscape" find netscan/browser-command "netscape"]
        ns: netscan/netscape-lines
    ] [
        if find mailer "netscape" [
            foreach [pos name] [1 "mail.identity.useremail" 2 "network.hosts.smtp_server" 3 "network.hosts.pop_server"] [
                poke mail pos any [pick mail pos netscan/pref ns name]
            ]
        ]
        if find netscan/browser-command "netscape" [
            if p: netscan/netscape-proxy ns [p: reduce [p/1 p/2 p/3 none none]]
        ]
    ]
    email: any [mail/1 netscan/env ["EMAIL"]]
    email: all [email attempt [to-email email]]
    if all [none? p  find netscan/browser-command "iexplore"] [
        if p: netscan/ie-proxy [p: reduce [p/1 p/2 p/3 none none]]
    ]
    if none? p [
        p: all [
            px: netscan/env ["ALL_PROXY" "all_proxy" "HTTP_PROXY" "http_proxy" "HTTPS_PROXY" "https_proxy"]
            netscan/split-proxy px
        ]
    ]
    ; Credentials of an earlier proxy do not carry over to this one.
    system/schemes/default/proxy/user: system/schemes/default/proxy/pass: none
    set-net reduce [email mail/2 mail/3 all [p p/2] all [p p/3] all [p p/1]]
    if p [
        px: system/schemes/default/proxy
        if p/4 [px/user: p/4]
        if p/5 [px/pass: p/5]
        px/bypass: netscan/bypass-list netscan/env ["NO_PROXY" "no_proxy"]
    ]
    true
]

; The graphical editions take the user's network settings at start-up:
; queued, so it runs before the default security policy (which asks before
; the environment or the registry is read) and before the user's start-up
; files, whose set-net then overrides what was found.
queue-boot "Network-Config" 30 [if view? [attempt [get-net-info]]]
