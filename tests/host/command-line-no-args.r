Tovra [Title: "Command line: a script without arguments"]
probe system/options/args ;== none
probe system/script/args ;== none
