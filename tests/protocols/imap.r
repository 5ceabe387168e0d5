Tovra [Title: "imap against dovecot on loopback"]
python: "/usr/bin/python3"
home: get-env "HOME"
dir: join home "/peers"
code: call/wait/shell rejoin ["mkdir -p " dir " && sh " to-local-file join system/script/path %mail_peers.sh " " dir]
if code = 77 [quit/return 77]
ports: parse read to-tovra-file join dir "/ports" none
base: rejoin [imap://tovra:secret@127.0.0.1: ports/3]

system/user/email: tovra@test.example
system/schemes/esmtp/host: "127.0.0.1"
system/schemes/esmtp/port-id: to-integer ports/1
foreach s ["one" "two" "three"] [send tovra@test.example rejoin [s "^/body of " s "^/.dotted"]]
loop 100 [p: open join base "/" if 3 <= length? p [break] close p wait 0.05]

; The mailbox as a series of messages, fetched whole.
; (The server keeps the messages in the order it found them, which need
; not be the order they were sent in.)
subjects: func [msgs] [map-each t msgs [get in import-email t 'subject]]
print length? p                                                 ;== 3
m: import-email pick p 1
print [found? find ["one" "two" "three"] m/subject m/to/1]      ;== true tovra@test.example
print found? find m/content join "body of " m/subject           ;== true
print found? find m/content "^/.dotted"                         ;== true
all-three: subjects copy p
print mold sort copy all-three                                  ;== ["one" "three" "two"]
print (subjects copy/part at p 2 2) = next all-three            ;== true
print none? pick p 4                                            ;== true
; Removing the second message: marked deleted and expunged.
remove at p 2
print length? p                                                 ;== 2
close p
p: open join base "/INBOX"
print (subjects copy p) = head remove next copy all-three       ;== true
close p
; A section of each message, and a mailbox list.
foreach url ["/INBOX/;SECTION=HEADER.FIELDS%20(SUBJECT)" "/INBOX;section=HEADER.FIELDS%20(SUBJECT)"] [
    print (map-each t read join base url [first parse/all t "^/"])
        = map-each s head remove next copy all-three [join "Subject: " s]
]
;== true
;== true
; Lists: a pattern, TYPE=LIST, and TYPE=LSUB (nothing is subscribed yet).
print mold read join base "/*"                                  ;== ["INBOX"]
print mold read join base "/;TYPE=LIST"                         ;== ["INBOX"]
print mold read join base "/IN%25;type=list"                    ;== ["INBOX"]
print mold read join base "/;TYPE=LSUB"                         ;== []
print err-of [read join base "/;TYPE=FIND"]                     ;== Server error: imap list type FIND unknown
; A wrong password fails both CRAM-MD5 and LOGIN; an unknown mailbox.
print err-of [open rejoin [imap://tovra:wrong@127.0.0.1: ports/3 "/"]]  ;== No authentication method available
print found? find/match err-of [open join base "/Nowhere"] "Server error: imap T"  ;== true

; A server that answers garbage, one that never answers.
call/wait/shell rejoin [python " " to-local-file join system/script/path %bad_peer.py " "
    home "/bad.port >/dev/null 2>&1 </dev/null & echo $! > " home "/bad.pid"]
loop 400 [if exists? to-tovra-file join home "/bad.port" [break] wait 0.05]
bad: parse read to-tovra-file join home "/bad.port" none
print found? find/match err-of [open rejoin [imap://tovra:secret@127.0.0.1: bad/1 "/"]] "Server error: imap"  ;== true
p: make port! rejoin [imap://tovra:secret@127.0.0.1: bad/2 "/"]
p/timeout: 1
print get in disarm try [open p] 'code                          ;== 512

call/wait/shell rejoin ["kill $(cat " dir "/pids) $(cat " home "/bad.pid)"]
