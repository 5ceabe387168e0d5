Tovra [Title: "nntp against a small python3 news server on loopback"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"

; Starts a peer script; answers its port file's words and its log.
start-peer: func [script name extra /local port-file log] [
    port-file: rejoin [home "/" name ".port"]
    log: rejoin [home "/" name ".log"]
    call/wait/shell rejoin [python " " to-local-file join system/script/path script
        " " port-file " " log " " extra " >/dev/null 2>&1 </dev/null & echo $! >> " home "/pids"]
    loop 400 [if exists? to-tovra-file port-file [break] wait 0.05]
    reduce [parse read to-tovra-file port-file none to-tovra-file log]
]
commands: func [log] [either exists? log [parse/all read log "^/"] [copy []]]

set [ports log] start-peer %nntp_peer.py "news" ""
base: join nntp://127.0.0.1: ports/1
; The server's groups, then one group as a series of articles.
print mold read join base "/"                                   ;== ["a.test" "b.test"]
p: open join base "/a.test"
print length? p                                                 ;== 2
a: import-email pick p 1
print [a/subject a/from/1]                                      ;== one a@test.example
; A leading dot sent doubled arrives single.
print mold a/content                                            ;== "first body^/.dotted^/"
print mold copy/part at p 2 5                                   ;== ["Subject: two^/^/second body^/"]
; Posting an article with a dotted line; it reads back as sent.
insert p "Subject: posted^/^/.leading dot^/end"
close p
p: open join base "/a.test"
print length? p                                                 ;== 3
print (pick p 3) = "Subject: posted^/^/.leading dot^/end^/"      ;== true
close p
print mold commands log
;== ["MODE READER" "HELP" "LIST" "QUIT" "MODE READER" "HELP" "GROUP" "LISTGROUP" "ARTICLE" "ARTICLE" "POST" "QUIT" "MODE READER" "HELP" "GROUP" "LISTGROUP" "ARTICLE" "QUIT"]

; Without LISTGROUP the group is walked with STAT and NEXT.
set [ports log] start-peer %nntp_peer.py "walk" "nolistgroup"
p: open rejoin [nntp://127.0.0.1: ports/1 "/a.test"]
print length? p                                                 ;== 2
close p
print mold commands log
;== ["MODE READER" "HELP" "GROUP" "LISTGROUP" "STAT" "NEXT" "NEXT" "QUIT"]

; Authentication: a user without a password, a wrong one, the right one.
set [ports log] start-peer %nntp_peer.py "auth" "auth"
print err-of [open rejoin [nntp://tovra@127.0.0.1: ports/1 "/a.test"]]  ;== Password required
print err-of [open rejoin [nntp://tovra:wrong@127.0.0.1: ports/1 "/a.test"]]  ;== Server error: nntp 481 rejected
p: open rejoin [nntp://tovra:secret@127.0.0.1: ports/1 "/a.test"]
print length? p                                                 ;== 2
close p
; An unknown group.
print err-of [open join base "/no.such"]                        ;== Server error: nntp 411 no such group

; Lying servers: a group that claims two billion articles and walks on
; for ever, a list of ten million numbers, a number that is none.  An open
; takes at most max-articles articles (lowered here to keep the test short),
; in as many round trips.
h: system/schemes/nntp/handler
print h/max-articles                                            ;== 100000
h/max-articles: 1000
set [ports log] start-peer %nntp_peer.py "huge" "huge"
print err-of [open rejoin [nntp://127.0.0.1: ports/1 "/a.test"]]  ;== Server error: nntp more than 1000 articles in the group
n: 0 foreach c commands log [if c = "NEXT" [n: n + 1]]
print n                                                         ;== 1000
set [ports log] start-peer %nntp_peer.py "flood" "flood"
t: now/precise
print err-of [open rejoin [nntp://127.0.0.1: ports/1 "/a.test"]]  ;== Server error: nntp more than 1000 articles in the group
print (difference now/precise t) < (0:00:05 * slowdown)         ;== true
set [ports log] start-peer %nntp_peer.py "badnum" "badnum"
print err-of [open rejoin [nntp://127.0.0.1: ports/1 "/a.test"]]  ;== Server error: nntp LISTGROUP line is no article number: "5x"
set [ports log] start-peer %nntp_peer.py "many" "many"
print err-of [open rejoin [nntp://127.0.0.1: ports/1 "/a.test"]]  ;== Server error: nntp more than 1000 articles in the group
h/max-articles: 100000

; As many numbers as an open takes, converted where they lie in the
; sub-port's buffer: every one, in order.
p: open rejoin [nntp://127.0.0.1: ports/1 "/a.test"]
nums: p/locals/numbers
print [p/state/tail first nums last nums]                       ;== 100000 1 100000
ok: true repeat i 100000 [if i <> pick nums i [ok: false break]]
print ok                                                        ;== true
close p

; A server that answers garbage, one that never answers.
set [bad log] start-peer %bad_peer.py "bad" ""
print found? find/match err-of [read rejoin [nntp://127.0.0.1: bad/1 "/"]] "Server error: nntp "  ;== true
p: make port! rejoin [nntp://127.0.0.1: bad/2 "/"]
p/timeout: 1
print get in disarm try [open p] 'code                          ;== 512

call/wait/shell rejoin ["kill $(cat " home "/pids)"]
