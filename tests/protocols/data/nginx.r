Tovra [Title: "nginx in a test's own directory, for the tests that put it in front of a peer"]
; What the tests that start nginx share: all of its configuration but what
; its http block serves, written to DIR/nginx.conf; nginx started on it,
; never outliving the test by more than the seconds given, and waited for.
; nginx writes its process id to DIR/nginx.pid, by which a test stops it.
; Run as root it serves as nobody: the directory is opened to all.
; start-nginx-fastcgi is the plain case: every request to one FastCGI
; responder, over connections kept open.

start-nginx: func [
    "Writes nginx's configuration round the lines SERVED, starts nginx and waits until it takes connections on PORT."
    dir [file!] "The test's directory"
    seconds [integer!] "How long nginx may run at most"
    port [integer!] "The port to wait for"
    values [block!] {Markers in SERVED and what each stands for, reduced (@D@, the directory, is given)}
    served [string!] "The http block's own lines: its settings and servers"
    /connections n [integer!] "Worker connections (64 unless given)"
    /local d conf
] [
    d: to-local-file dir
    if newline = first served [served: next served]
    conf: rejoin [{daemon off;
worker_processes 1;
pid @D@/nginx.pid;
error_log @D@/error.log;
events ^{ worker_connections } any [n 64] {; ^}
http ^{
  access_log off;
  client_body_temp_path @D@/body; fastcgi_temp_path @D@/fastcgi;
  proxy_temp_path @D@/proxy; scgi_temp_path @D@/scgi; uwsgi_temp_path @D@/uwsgi;
} served "}^/"]
    foreach [k v] reduce join ["@D@" d] values [replace/all conf k form v]
    write dir/nginx.conf conf
    call/wait/shell rejoin ["cd " d " && chmod 755 " d " && (timeout " seconds " nginx -p " d " -c " d
        "/nginx.conf -e " d "/error.log &)"]
    loop 400 [if attempt [close open rejoin [tcp://127.0.0.1: port] true] [break] wait 0.05]
]

start-nginx-fastcgi: func [
    "Starts nginx on HPORT in front of the FastCGI responder on FPORT, a connection kept for any number of requests."
    dir [file!] "The test's directory"
    seconds [integer!] "How long nginx may run at most"
    hport [integer!] "The port nginx listens on"
    fport [integer!] "The responder's port"
] [
    start-nginx dir seconds hport ["@H@" hport "@F@" fport] {
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:@H@;
    location / {
      include /etc/nginx/fastcgi_params;
      fastcgi_pass 127.0.0.1:@F@;
    }
  }
}
]
