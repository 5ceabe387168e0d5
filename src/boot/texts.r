; Boot texts: section 5 of the core boot block.
;
; Native code finds these by position, counted from 0 with the set-words
; counted as values, through the names the build gives them in
; boot_consts.h: BT_GROUP for a group, BT_GROUP_FIRST_WORDS for a text (up
; to six words of it), and the text itself as BT_GROUP_FIRST_WORDS_TEXT for
; lines printed where the boot block may not be loaded.  Add texts only at
; the end.

secure:                                                         ; 0
    "Script requests permission to "                            ; 1
    "Script requests permission to lower security level"        ; 2
    "Tovra - Security Violation"                                ; 3
    "unknown"                                                   ; 4
secopts:                                                        ; 5
    "open a port for read only on: "                            ; 6
    "open a port for read/write on: "                           ; 7
    "delete: "                                                  ; 8
    "rename: "                                                  ; 9
    "make a directory named: "                                  ; 10
    "lower security"                                            ; 11
    "execute a system shell command: "                          ; 12
    "access the system registry: "                              ; 13
    "create a new link: "                                       ; 14
    "access OS environment: "                                   ; 15
trace:                                                          ; 16
    "Infix:  %r (%s)"                                           ; 17
    "Trace:  (%s)"                                              ; 18
    "Trace:  %r (%s)"                                           ; 19
    "Result: (%s)"                                              ; 20
    "Result: %r (%s)"                                           ; 21
stats:                                                          ; 22
    "Stats: bad series value: %d in: %x offset: %d size: %d"    ; 23
error:                                                          ; 24
    "Bad face in screen pane!"                                  ; 25
    "Main face pane not a block!"                               ; 26
    "Too many windows open"                                     ; 27
    "Unable to load font information"                           ; 28
    "Cannot execute command"                                    ; 29
    "Bad option value"                                          ; 30
    "Bad parent option"                                         ; 31
    "Bad parent value"                                          ; 32
    "Bad min-size option"                                       ; 33
    "Too many callbacks"                                        ; 34
    "Bad font style!"                                           ; 35
