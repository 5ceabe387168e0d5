Tovra [Title: "Network auto-configuration from the registry and the environment"]
;; edition: tovra-view-full
d: system/schemes/default/proxy
show-proxy: does [
    print mold reduce [system/user/email d/host d/port-id d/type
        either any-function? get in d 'user ['ask] [d/user]
        either any-function? get in d 'pass ['ask] [d/pass] d/bypass]
]
clear-env: does [
    foreach n ["EMAIL" "ALL_PROXY" "all_proxy" "HTTP_PROXY" "http_proxy" "HTTPS_PROXY" "https_proxy"
        "NO_PROXY" "no_proxy"] [set-env n ""]
]

; Nothing set: set-net gets six none values.
clear-env
print get-net-info                                              ;== true
show-proxy                                                      ;== [none none none none none none []]

; The proxy settings in the forms they come in.
foreach [var value] [
    "http_proxy" "http://proxy.test.example:3128/"
    "HTTP_PROXY" "proxy.test.example:8080"
    "ALL_PROXY" "socks5h://u%40x:p%3Aw@socks.test.example"
    "all_proxy" "socks4://10.0.0.1:1081"
    "https_proxy" "http://secure.test.example"
] [
    clear-env
    set-env "EMAIL" "me@test.example"
    set-env var value
    get-net-info
    show-proxy
]
;== [me@test.example "proxy.test.example" 3128 generic ask ask []]
;== [me@test.example "proxy.test.example" 8080 generic ask ask []]
;== [me@test.example "socks.test.example" 1080 socks5 "u@x" "p:w" []]
;== [me@test.example "10.0.0.1" 1081 socks4 ask ask []]
;== [me@test.example "secure.test.example" 80 generic ask ask []]

; NO_PROXY names hosts and domains reached directly.
clear-env
set-env "http_proxy" "http://proxy.test.example:3128"
set-env "no_proxy" "localhost, .internal.example,127.0.0.1"
get-net-info
print mold d/bypass                                             ;== ["localhost" "*.localhost" "*.internal.example" "127.0.0.1" "*.127.0.0.1"]
; A domain named both ways is listed once.
set-env "no_proxy" "localhost,.localhost"
get-net-info
print mold d/bypass                                             ;== ["localhost" "*.localhost"]

; A setting that does not parse is left alone.
foreach value ["ftp://x.example" "host:port" "http://:80" "https://tls.example:3128"] [
    clear-env
    set-env "http_proxy" value
    get-net-info
    prin [d/host ""]
]
print ""                                                        ;== none none none none 

; ---- the registry: the browser and mailer the Windows keys name --------------------
reg: func [root key id value] [
    either root = 'hkcr [create-reg/hkcr key set-reg/hkcr key id value] [create-reg key set-reg key id value]
]
clear-env
set-env "http_proxy" "http://env.test.example:3128"
ie: "Software\Microsoft\Windows\CurrentVersion\Internet Settings"
reg 'hkcr "http\shell\open\command" "" {"C:\Program Files\iexplore.exe" -nohome "%1"}
print netscan/browser-command                                   ;== "C:\Program Files\iexplore.exe" -nohome
; Internet Explorer's proxy when enabled: one host and port is a generic
; proxy, a "socks=" entry a SOCKS one; disabled, the environment's counts.
foreach [enable server] ["1" "proxy.corp.example:8080" "1" "http=web.corp.example:80;socks=socks.corp.example:1080"
    "0" "proxy.corp.example:8080"] [
    reg 'hkcu ie "ProxyEnable" enable
    reg 'hkcu ie "ProxyServer" server
    get-net-info
    print [d/host d/port-id d/type]
]
;== proxy.corp.example 8080 generic
;== socks.corp.example 1080 socks
;== env.test.example 3128 generic

; Outlook Express: the default account's address and servers.
reg 'hkcr "mailto\shell\open\command" "" {C:\Program Files\Outlook Express\msimn.exe /mailurl:%1}
oe: "Software\Microsoft\Internet Account Manager"
reg 'hkcu oe "Default Mail Account" "00000001"
foreach [id value] ["SMTP Email Address" "me@corp.example" "SMTP Server" "smtp.corp.example" "POP3 Server" "pop.corp.example"] [
    reg 'hkcu join oe "\Accounts\00000001" id value
]
get-net-info
print [system/user/email system/schemes/esmtp/host system/schemes/pop/host]  ;== me@corp.example smtp.corp.example pop.corp.example

; Eudora: the preference file the command line names.
ini: join to-tovra-file get-env "HOME" "/eudora.ini"
write ini "[Settings]^/RealName=Me^/ReturnAddress=eu@corp.example^/PopServer=pop.eu.example^/SMTPServer=smtp.eu.example^/"
reg 'hkcr "mailto\shell\open\command" "" "C:\Eudora\Eudora.exe %1"
reg 'hkcu "Software\Qualcomm\Eudora\CommandLine" "Current" join "C:\Eudora\Eudora.exe " to-local-file ini
get-net-info
print [system/user/email system/schemes/esmtp/host system/schemes/pop/host]  ;== eu@corp.example smtp.eu.example pop.eu.example

; Netscape's line: the registry names the user, whose profile folder under
; the home directory (listed by name in profiles.ini) holds prefs.js.
home: dirize to-tovra-file get-env "HOME"
ff: join home %.mozilla/firefox/
jane: join ff %x8f3q1zz.jane/
other: join ff %k2j4.other/
make-dir/deep jane
make-dir/deep other
write ff/profiles.ini read %data/mozilla/profiles.ini
prefs: read %data/mozilla/prefs.js
write jane/prefs.js prefs
write other/prefs.js {user_pref("network.proxy.type", 1);^/user_pref("network.proxy.http", "wrong.example");^/}
clear-env
set-env "http_proxy" "http://env.test.example:3128"
reg 'hkcr "http\shell\open\command" "" {"C:\Program Files\Netscape\Communicator\Program\netscape.exe" -h "%1"}
reg 'hkcr "mailto\shell\open\command" "" {"C:\Program Files\Netscape\Communicator\Program\netscape.exe" -mail "%1"}
; Without the user key, the environment's proxy and no mail settings.
get-net-info
print [d/host d/port-id d/type]                                 ;== env.test.example 3128 generic
reg 'hkcu "Software\Netscape\Netscape Navigator\biff" "CurrentUser" "jane"
get-net-info
print [d/host d/port-id d/type]                                 ;== web.ns.example 8081 generic
print [system/user/email system/schemes/esmtp/host system/schemes/pop/host]  ;== jane@corp.example smtp.ns.example pop.ns.example
; A SOCKS host wins over the HTTP one; its port defaults to 1080.
socks: {user_pref("network.proxy.socks", "socks.ns.example");^/}
foreach text reduce [join prefs socks  join replace copy prefs {user_pref("network.proxy.socks_port", 1085);} "" socks] [
    write jane/prefs.js text
    get-net-info
    print [d/host d/port-id d/type]
]
;== socks.ns.example 1085 socks
;== socks.ns.example 1080 socks
; A proxy type other than manual (1) sets no proxy from the preferences.
foreach type ["0" "2" "5"] [
    write jane/prefs.js replace copy prefs {"network.proxy.type", 1} rejoin [{"network.proxy.type", } type]
    get-net-info
    prin [d/host ""]
]
print ""                                                        ;== env.test.example env.test.example env.test.example 
; A profile folder named as the user, with no profiles.ini; an absolute path.
delete ff/profiles.ini
make-dir/deep join home %.thunderbird/jane/
write join home %.thunderbird/jane/prefs.js {user_pref("network.proxy.type", 1);^/user_pref("network.proxy.http", "tb.ns.example");^/}
get-net-info
print [d/host d/port-id d/type]                                 ;== tb.ns.example 80 generic
write ff/profiles.ini rejoin ["[Profile0]^/Name=jane^/IsRelative=0^/Path=" to-local-file other "^/"]
get-net-info
print [d/host d/port-id d/type]                                 ;== wrong.example 80 generic
; No such user: nothing from the preferences.
reg 'hkcu "Software\Netscape\Netscape Navigator\biff" "CurrentUser" "nobody"
get-net-info
print [d/host d/port-id d/type]                                 ;== env.test.example 3128 generic
reg 'hkcr "http\shell\open\command" "" ""
reg 'hkcr "mailto\shell\open\command" "" ""

; At start-up the edition takes the settings itself, before the security
; policy is set (so nothing asks) and before the user's files.
clear-env
set-env "HTTP_PROXY" "socks5://start.test.example:1090"
script: join to-tovra-file get-env "HOME" "/show.r"
write script {Tovra [] p: system/schemes/default/proxy print [p/host p/port-id p/type]}
out: copy ""
call/wait/output rejoin [to-local-file system/options/boot " -qw " to-local-file script " </dev/null"] out
print trim/tail out                                             ;== start.test.example 1090 socks5
