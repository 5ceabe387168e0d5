Tovra [Title: "finger, whois and daytime against small loopback servers"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
port-file: join home "/lines.port"
call/wait/shell rejoin [python " " to-local-file join system/script/path %line_peer.py " "
    port-file " >/dev/null 2>&1 </dev/null & echo $! > " home "/lines.pid"]
loop 400 [if exists? to-tovra-file port-file [break] wait 0.05]
ports: parse read to-tovra-file port-file none

print mold read rejoin [finger://tovra@127.0.0.1: ports/1]     ;== "finger for [tovra]^/second line^/"
print mold read rejoin [whois://127.0.0.1: ports/2 "/example.org"]  ;== "whois for [example.org]^/second line^/"
print mold read rejoin [daytime://127.0.0.1: ports/3]          ;== "Sun Dec 13 01:02:03 2026^/"
print [system/schemes/finger/port-id system/schemes/whois/port-id system/schemes/daytime/port-id]  ;== 79 43 13
; No server named.
print get in disarm try [read finger://] 'arg1                  ;== No network server for finger is specified

call/wait/shell rejoin ["kill $(cat " home "/lines.pid)"]
