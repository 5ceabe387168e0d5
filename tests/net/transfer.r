Tovra [Title: "tcp: 100 MB each way without loss, and a peer that resets"]
;; skip-torture
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]

server: open/binary tcp://:0
size: 100000000

; The peer sends a known pattern of `size` bytes, reads the same count back,
; then answers with the SHA-1 of what it got.
peer: {import socket,sys,hashlib
s=socket.create_connection(("127.0.0.1",int(sys.argv[1])))
block=bytes(range(256))*4096
n=int(sys.argv[2]); left=n
while left>0:
    k=min(left,len(block)); s.sendall(block[:k]); left-=k
h=hashlib.sha1(); got=0
while got<n:
    d=s.recv(1<<20)
    if not d: break
    h.update(d); got+=len(d)
s.sendall(h.hexdigest().encode()); s.close()
}
call reduce [python "-c" peer form server/port-id form size]
conn: first server
data: make binary! size
while [(length? data) < size] [
    chunk: copy/part conn size - length? data
    if none? chunk [break]
    append data chunk
]
print length? data                                          ;== 100000000
print (copy/part data 16) = #{000102030405060708090A0B0C0D0E0F}   ;== true
print (copy/part at data 1048577 4) = #{00010203}            ;== true
print (copy/part at data size - 3 4) = #{FCFDFEFF}           ;== true
sum: checksum/method data 'sha1
insert conn data
print (to-string copy conn) = lowercase enbase/base sum 16  ;== true
close conn

; A peer that resets the connection mid-transfer: the read ends, a write
; fails with an error, nothing hangs.
reset-peer: {import socket,struct,sys
s=socket.create_connection(("127.0.0.1",int(sys.argv[1])))
s.sendall(b"partial")
s.recv(1)
s.setsockopt(socket.SOL_SOCKET,socket.SO_LINGER,struct.pack("ii",1,0)); s.close()
}
call reduce [python "-c" reset-peer form server/port-id]
conn: first server
print to-string copy/part conn 7                            ;== partial
insert conn "!"
r: copy conn
print any [none? r empty? r]                                ;== true
print error-of [loop 100 [insert conn "more"]]               ;== access/write-error
close conn
close server
