Tovra [Title: "mysql scheme against a stand-in for a pre-4.1 server"]
;; timeout: 150
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
port-file: join home "/mysql.port"
call/wait/shell rejoin [python " " to-local-file join system/script/path %mysql_old_peer.py " "
    port-file " >/dev/null 2>&1 </dev/null & echo $! > " home "/mysql.pid"]
loop 400 [if exists? to-tovra-file port-file [break] wait 0.05]
ports: parse read to-tovra-file port-file none
arg2-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e reduce [e/id e/arg1 e/arg2]] ['ok]]
url: func [n user] [to-url rejoin ["mysql://" user ":secret@127.0.0.1:" pick ports n "/old"]]

; Greetings the client cannot use.
print mold arg2-of [first open url 1 "tovra"]               ;== [bad-bad "MySQL" "Bad handshake"]
print mold arg2-of [first open url 2 "tovra"]               ;== [bad-bad "MySQL" "Bad handshake"]
; The pre-4.1 login: flags, user, the old scramble of the password.
print mold arg2-of [first open url 3 "other"]
;== [bad-bad "MySQL" {Access denied for user: 'tovra@localhost' (Using password: YES)}]
db: open url 3 "tovra"
s: first db
; Column definitions of the old form; TIMESTAMPs as digits, by their
; display length; a NULL leaves the columns after it in place; an empty
; string is a string.
insert s "rows"
print mold pick s 1
;== [3-Feb-2001/4:05:06 3-Feb-2001 3-Feb-2001/4:05:06 none 0 ""]
print mold copy s
;== [[3-Feb-2001/4:05:06 3-Feb-2001 3-Feb-2001/4:05:06 none 1 ""] [3-Feb-2001/4:05:06 3-Feb-2001 3-Feb-2001/4:05:06 none 2 ""]]
; A result left unread is drained before the next command.
insert s "rows"
print mold first s                                          ;== [3-Feb-2001/4:05:06 3-Feb-2001 3-Feb-2001/4:05:06 none 0 ""]
insert s "update"
print none? copy s                                          ;== true
run-table "bad results" [
    [insert s "few"] [error script/bad-bad]
    [insert s "many"] [error script/bad-bad]
    [insert s "bad"] [error script/bad-bad]
]
;== bad results 3 cases
print mold arg2-of [insert s "few"]                         ;== [bad-bad "MySQL" "Too few column specs"]
print mold arg2-of [insert s "many"]                        ;== [bad-bad "MySQL" "Too many column specs"]
print mold arg2-of [insert s "bad"]                         ;== [bad-bad "MySQL" "Bad response"]
; After each, the connection still serves the next query.
insert s "rows"
print length? copy s                                        ;== 3
; Dates the calendar has not, clocks past their bounds and years too long
; for a year are none; a number too large for an integer is a decimal.
insert s "values"
print mold first s
;== [none 28-Feb-2023/23:59:59 29-Feb-2024/0:00 none none none none none 3-Feb-2023/10:00:00.5 none 3-Feb-2023 none none none 2155 838:59:59 none 1E+20 -838:59:59.5 none none none none]
; A row packet as large as the client announced it takes is read; one
; byte more is refused, and the connection with it.
insert s "max"
print length? first first s                                 ;== 16777211
print mold arg2-of [insert s "over" first s]                ;== [bad-bad "MySQL" "Packet too large"]
s: first db
; A server asking for a local file gets none.
print mold arg2-of [insert s "infile"]                      ;== ok
print mold arg2-of [insert s "hang"]                        ;== [bad-bad "MySQL" "Connection lost"]
; A result wider than any server makes is refused, its connection given up.
w: first db
print mold arg2-of [insert w "wide"]                        ;== [bad-bad "MySQL" "Too many columns"]
print mold arg2-of [insert w "rows"]                        ;== [bad-bad "MySQL" "Connection lost"]
; A packet shorter than its length, and a server that answers nothing,
; end the command (the second at the time-out) and the connection.
within: func [code seconds /local t r] [
    t: now/precise
    r: arg2-of code
    append r (difference now/precise t) < to-time seconds * slowdown
]
w: first db
print mold within [insert w "short"] 10                     ;== [bad-bad "MySQL" "Connection lost" true]
w: first db
print mold within [insert w "stall"] 60                     ;== [timeout none none true]
close db
call/wait/shell join "kill $(cat " [home "/mysql.pid)"]
