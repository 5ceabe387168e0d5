Tovra [Title: "DNS: names served by a local dnsmasq"]
;; skip-torture
dnsmasq: "/usr/sbin/dnsmasq"
if not exists? to-tovra-file dnsmasq [quit/return 77]
; dnsmasq cannot listen on port 0 and say which port it got: the port is
; chosen for it, again should another process take it first.  The
; resolver is pointed at it before the first lookup.
home: to-tovra-file join get-env "HOME" "/"
dns-port: first serve-on-ports/udp home 1 "dnsmasq.pid" func [ports] [
    call/wait/shell rejoin [
        "cd " to-local-file home " && (timeout 60 " dnsmasq " --no-daemon -C /dev/null --port=" ports/1
        " --listen-address=127.0.0.1 --bind-interfaces --no-resolv --no-hosts --pid-file= --user="
        " --address=/test.example/10.1.2.3 --host-record=svc.test.example,127.0.0.1 --local=/invalid/"
        " >/dev/null 2>&1 </dev/null & echo $! > dnsmasq.pid)"]
]
set-env "TOVRA_DNS_SERVERS" join "127.0.0.1:" dns-port
pid-file: join get-env "HOME" "/dnsmasq.pid"
; Ready once it answers.
answer: none
loop 200 [if answer: read dns://a.test.example [break] wait 0.05]
print answer                                                ;== 10.1.2.3
print read dns://svc.test.example                           ;== 127.0.0.1
print none? read dns://nothing.invalid                      ;== true
p: open dns:///async
insert p "x.test.example"
wait [p 5]
print copy p                                                ;== 10.1.2.3
close p
; Under no-wait, copy before the answer came raises would-block.
p: open/no-wait dns:///async
insert p "y.test.example"
print error-of [copy p]                                     ;== access/would-block
wait [p 5]
print copy p                                                ;== 10.1.2.3
close p
call/wait/shell join "kill $(cat " [pid-file ")"]
