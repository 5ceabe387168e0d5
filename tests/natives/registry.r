Tovra [Title: "Registry natives: keys, typed values, roots, the store file"]

; The store lives under the test's private configuration folder.

; ---- keys -----------------------------------------------------------------------
print exists-reg? "Software\Tovra"                      ;== false
print create-reg "Software\Tovra\Test\Deep"             ;== true
; the parents came with it; names compare without regard to case
print exists-reg? "software\tovra"                      ;== true
print exists-reg? "SOFTWARE\TOVRA\TEST"                 ;== true
print exists-reg? "\Software\\Tovra\"                   ;== true
print create-reg "Software\Tovra"                       ;== true
show list-reg "Software\Tovra"                          ;== ["Test"]
show list-reg "Software\Tovra\Test\Deep"                ;== []
show list-reg "Software\Missing"                        ;== none
; a key with sub-keys stays; a leaf goes, then its parent may
print delete-reg "Software\Tovra\Test"                  ;== false
print delete-reg "Software\Tovra\Test\Deep"             ;== true
print delete-reg "Software\Tovra\Test\Deep"             ;== false
print delete-reg "Software\Tovra\Test"                  ;== true
print exists-reg? "Software\Tovra\Test"                 ;== false
; the built-in keys are there and cannot be deleted
print exists-reg?/hklm "SOFTWARE"                       ;== true
print exists-reg?/hkcr ""                               ;== true
print delete-reg "Software"                             ;== false

; ---- roots are separate trees; the first refinement given wins ---------------------
print create-reg/hklm "Software\MachineOnly"            ;== true
print exists-reg? "Software\MachineOnly"                ;== false
print exists-reg?/hklm "Software\MachineOnly"           ;== true
print exists-reg?/hklm/hkcu "Software\MachineOnly"      ;== false
print exists-reg?/hkdd/hklm "Software\MachineOnly"      ;== true
foreach root [hkcr hku hkcc hkdd] [
    print [root exists-reg? "Software\MachineOnly"]
]
;== hkcr false
;== hku false
;== hkcc false
;== hkdd false

; ---- values: stored and read by their exact length --------------------------------
create-reg "Software\Tovra"
long: head insert/dup copy "" "x" 256
longer: append copy long "y"
foreach [id value] reduce [
    "plain" "hello"
    "empty" ""
    "one" "a"
    "spaces" "a b c "
    "exact256" long
    "over256" longer
    "nul" "ab^@cd"
    "bin" #{414243}
] [
    ok: equal? value set-reg "Software\Tovra" id value
    r: get-reg "Software\Tovra" id
    print [id ok either string? r [length? r] [mold r]]
]
;== plain true 5
;== empty true 0
;== one true 1
;== spaces true 6
;== exact256 true 256
;== over256 true none
;== nul true 2
;== bin true 3
show get-reg "Software\Tovra" "nul"                     ;== "ab"
show get-reg "Software\Tovra" "bin"                     ;== "ABC"
show get-reg "Software\Tovra" "spaces"                  ;== "a b c "
; a short value written over a long one reads back short
set-reg "Software\Tovra" "plain" "hi"
show get-reg "Software\Tovra" "plain"                   ;== "hi"
; the bytes from the value's position on
show set-reg "Software\Tovra" "tail" at "abcdef" 3      ;== "cdef"
show get-reg "Software\Tovra" "tail"                    ;== "cdef"
; %NAME% references expand, whatever the value's type; unknown ones stay
set-env "TOVRA_REG_TEST" "/some/where"
set-reg "Software\Tovra" "expand" "%TOVRA_REG_TEST%/x"
set-reg "Software\Tovra" "sz" "at %TOVRA_REG_TEST% and %NO_SUCH_VAR_HERE%"
show get-reg "Software\Tovra" "expand"                  ;== "/some/where/x"
show get-reg "Software\Tovra" "sz"                      ;== "at /some/where and %NO_SUCH_VAR_HERE%"
; an expansion past 1023 characters gives none
set-env "TOVRA_REG_BIG" head insert/dup copy "" "z" 1000
set-reg "Software\Tovra" "big" "%TOVRA_REG_BIG%%TOVRA_REG_BIG%"
show get-reg "Software\Tovra" "big"                     ;== none
; missing key or value
show get-reg "Software\Tovra" "nothing"                 ;== none
show get-reg "Software\Nowhere" "plain"                 ;== none
show set-reg "Software\Nowhere" "plain" "x"             ;== none
show sort list-reg/values "Software\Tovra"
;== ["big" "bin" "empty" "exact256" "expand" "nul" "one" "over256" "plain" "spaces" "sz" "tail"]
; value names compare without regard to case, like keys
set-reg "Software\Tovra" "PLAIN" "upper"
show get-reg "Software\Tovra" "plain"                   ;== "upper"
; deleting a key takes its values
create-reg "Software\Tovra\Gone"
set-reg "Software\Tovra\Gone" "v" "1"
delete-reg "Software\Tovra\Gone"
create-reg "Software\Tovra\Gone"
show list-reg/values "Software\Tovra\Gone"              ;== []

; ---- the store survives the process, and lives in the configuration folder ----------
exe: to-local-file system/options/boot
child: join to-tovra-file get-env "HOME" %/child.r
write child {Tovra [] print mold get-reg "Software\Tovra" "tail" print create-reg "Software\Tovra\FromChild"}
out: copy ""
call/wait/output reform [exe "-qs" to-local-file child] out
prin out                                                ;== "cdef"
;== true
print exists-reg? "Software\Tovra\FromChild"            ;== true
store: join to-tovra-file get-env "XDG_CONFIG_HOME" %/tovra/registry
print exists? store                                     ;== true
; no temporary file is left beside it
print length? read join to-tovra-file get-env "XDG_CONFIG_HOME" %/tovra/   ;== 2

; ---- a damaged store is never overwritten -------------------------------------------
original: read/binary store
write/binary store append copy original "V 1 5 99^/short"
print create-reg "Software\Other"                       ;== false
print exists-reg? "Software\Tovra"                      ;== false
show set-reg "Software" "x" "y"                         ;== none
print equal? read/binary store append copy original "V 1 5 99^/short"   ;== true
write/binary store original
print exists-reg? "Software\Tovra"                      ;== true

; ---- security and the unset helper -------------------------------------------------
secure [registry throw]
print error-of [create-reg "Software\X"]                ;== access/security
print error-of [get-reg "Software\Tovra" "tail"]        ;== access/security
unset-reg-funcs
print value? 'get-reg                                   ;== false
