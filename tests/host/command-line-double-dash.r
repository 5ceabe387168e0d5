Tovra [Title: "Command line: a -- right after the script is skipped"]
;; args: -- a
probe system/options/args ;== ["a"]
probe system/script/args ;== "a"
