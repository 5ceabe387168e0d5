Tovra [Title: "Components: tovra-command loads mezz first, then protocols, the databases, shell, draw and the rest"]
print mold extract system/components 3                  ;== [mezz registry protocols ODBC Oracle MySQL shell graphics draw crypt bignum dhdsa rsa fastcgi sysport crypt2 ssl]
hdr: second system/components
print [hdr/Title hdr/Version]                           ;== Tovra Mezzanine Extensions 1.2.0
hdr: second find system/components 'shell
print [hdr/Title hdr/Version]                           ;== Command Shell Access 1.0.0
hdr: second find system/components 'protocols
print [hdr/Title hdr/Version]                           ;== Tovra Internet Protocols 1.71.0
hdr: second find system/components 'draw
print [hdr/Title hdr/Version]                           ;== Draw System 1.0.0
print native? :draw                                     ;== true
print mold third system/components                      ;== none
; mezz replaces the placeholders of the base code
print function? :about                                  ;== true
print function? :usage                                  ;== true
print same? :? :help                                    ;== true
; call is the component's one native; its /info template is system/standard/shell
print native? :call                                     ;== true
print mold next first system/standard/shell             ;== [id exit-code]
