Tovra [Title: "set-net fills the user, servers and proxy"]
set-net [me@test.example mail.test.example pop.test.example proxy.test.example 1080 none "u" "p"]
print system/user/email                                         ;== me@test.example
print [system/schemes/default/host system/schemes/esmtp/host system/schemes/pop/host]  ;== mail.test.example mail.test.example pop.test.example
d: system/schemes/default/proxy
print [d/host d/port-id d/type]                                 ;== proxy.test.example 1080 socks
print [system/schemes/esmtp/user system/schemes/esmtp/pass system/schemes/ftp/pass]  ;== u p me@test.example
set-net [me@test.example mail.test.example none none none none none none]
print mold reduce [d/host d/type system/schemes/esmtp/user]    ;== [none none none]
