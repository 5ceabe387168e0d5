Tovra [Title: "Command line: the script's arguments and options"]
;; args: a "b c" -q --do x --
; Everything after the script is the script's, options included.
probe system/options/args ;== ["a" "b c" "-q" "--do" "x" "--"]
probe system/script/args ;== "a b c -q --do x --"
; The runner starts the script with -qws: quiet, no window, security given.
print system/options/boot-flags ;== 4113
probe system/options/quiet ;== true
probe system/options/help ;== false
probe system/options/trace ;== false
probe system/options/do-arg ;== none
print file? system/options/script ;== true
