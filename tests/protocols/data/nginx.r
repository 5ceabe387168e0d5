Tovra [Title: "nginx in a test's own directory, for the tests that put it in front of a peer"]
; What the tests that start nginx share: all of its configuration but what
; its http block serves, written to DIR/nginx.conf; nginx started on it,
; never outliving the test by more than the seconds given, and waited for
; until it listens on the ports it was given.  nginx cannot listen on port
; 0, so those are chosen here and chosen again when another process took
; one first (serve-on-ports in the prelude).  nginx writes its process id
; to DIR/nginx.pid, by which a test stops it.
; Run as root it serves as nobody: the directory is opened to all.
; start-nginx-fastcgi is the plain case: every request to one FastCGI
; responder, over connections kept open.  nginx's error log stays in
; DIR/error.log; a test whose requests did not all come back prints it
; with print-nginx-log, for the reason nginx saw.

start-nginx: func [
    "Writes nginx's configuration round the lines SERVED, starts nginx and gives the ports it listens on once it does."
    dir [file!] "The test's directory"
    seconds [integer!] "How long nginx may run at most"
    listens [block!] "The markers in SERVED of the ports nginx listens on, which are chosen here"
    values [block!] {Other markers in SERVED and what each stands for, reduced (@D@, the directory, is given)}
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
    call/wait/shell rejoin ["chmod 755 " d]
    serve-on-ports dir length? listens "nginx.run" func [ports /local c] [
        c: copy conf
        repeat i length? ports [replace/all c pick listens i pick ports i]
        write dir/nginx.conf c
        call/wait/shell rejoin ["cd " d " && (timeout " seconds " nginx -p " d " -c " d
            "/nginx.conf -e " d "/error.log & echo $! > nginx.run)"]
    ]
]

start-nginx-fastcgi: func [
    "Starts nginx in front of the FastCGI responder on FPORT, a connection kept for any number of requests; gives the port nginx listens on."
    dir [file!] "The test's directory"
    seconds [integer!] "How long nginx may run at most"
    fport [integer!] "The responder's port"
] [
    first start-nginx dir seconds ["@H@"] ["@F@" fport] {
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

print-nginx-log: func [
    "Prints the last lines of nginx's error log in DIR, or that it has none."
    dir [file!] "The test's directory"
    /local lines
] [
    lines: any [attempt [parse/all read dir/error.log "^/"] copy []]
    print ["nginx's error log," length? lines "lines:"]
    foreach line skip tail lines negate min 40 length? lines [print line]
]
