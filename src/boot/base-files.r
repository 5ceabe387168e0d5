; Base code, part 3: files and directories (all through ports) and console.

info?: func [
    "Returns information about a file or url."
    [catch]
    target [file! url!]
    /local port status err
][
    port: throw-on-error [make port! target]
    ; A target that cannot be reached or is not there has no information,
    ; whatever the scheme: the same answer exists? gives.  The security
    ; policy refusing the look is no answer about the target: it is raised.
    if error? set/any 'err try [query port] [
        if 'security = get in disarm :err 'id [throw :err]
        return none
    ]
    either none? status: port/status [none] [
        make object! [
            size: port/size
            date: port/date
            type: status
        ]
    ]
]

use [looked-up] [
    ; info? for the questions below: none when it fails, except that the
    ; security policy refusing the look is raised, not taken for an answer
    ; about the file (what a file is, its size and date are read from it).
    looked-up: func [[catch] target /local info] [
        if error? set/any 'info try [info? target] [
            if 'security = get in disarm :info 'id [throw :info]
            return none
        ]
        info
    ]

    exists?: func [
        "Determines if a file or URL exists."
        [catch]
        target [file! url!]
    ][
        throw-on-error [found? looked-up target]
    ]

    size?: func [
        "Returns the size of a file or URL's contents."
        [catch]
        target [file! url!]
        /local info
    ][
        if info: throw-on-error [looked-up target] [info/size]
    ]

    modified?: func [
        "Returns the last modified date of a file or URL."
        [catch]
        target [file! url!]
        /local info
    ][
        if info: throw-on-error [looked-up target] [info/date]
    ]

    dir?: func [
        "Returns TRUE if a file or URL is a directory."
        [catch]
        target [file! url!]
        /local info
    ][
        found? all [
            info: throw-on-error [looked-up target]
            info/type = 'directory
        ]
    ]
]

echo: func [
    "Copies console output to a file."
    [catch]
    target [file! none! logic!]
][
    if port? system/ports/echo [
        close system/ports/echo
        system/ports/echo: none
    ]
    if target = true [target: %tovra-echo.txt]
    if file? target [
        system/ports/echo: throw-on-error [open/write/new/direct target]
    ]
]

what-dir: func [
    "Returns the current directory path."
][
    copy system/script/path
]

change-dir: func [
    "Changes the active directory path."
    [catch]
    dir [file! string! url!] "New directory path"
    /local new
][
    dir: clean-path dirize to file! dir
    if not all [
        not error? try [new: info? dir]
        new
        new/type = 'directory
    ] [throw make error! reduce ['access 'cannot-open dir]]
    system/script/path: dir
]

in-dir: func [
    "Evaluate a block while in a directory."
    [throw]
    dir [file!] "Directory to change to (changed back after)"
    block [block!] "Block to evaluate"
    /local old
][
    old: what-dir
    change-dir dir
    also do block change-dir old
]

list-dir: func [
    "Prints a list of files in columns."
    [catch]
    'dir [any-type!] "Directory to list"
    /local files max-len col
][
    dir: either value? 'dir [to file! dir] [what-dir]
    files: sort throw-on-error [read dirize dir]
    max-len: 0
    foreach file files [max-len: max max-len length? form file]
    max-len: max-len + 2
    col: 0
    foreach file files [
        if col + max-len > 60 [prin newline col: 0]
        prin head insert/dup tail form file " " max-len - length? form file
        col: col + max-len
    ]
    if col > 0 [prin newline]
]

rename: func [
    "Renames a file to a new name."
    [catch]
    old [file! url!] "Old file path or URL"
    new [file! url! string!] "New name (not a path)"
    /local dir path name
][
    set [path name] split-path old
    dir: throw-on-error [open path]
    if not find dir name [
        close dir
        throw make error! reduce ['access 'no-rename old]
    ]
    change find dir name new
    close dir
]

clean-path: func [
    "Cleans-up '.' and '..' in path; returns the cleaned path."
    target [file! url!]
][
    if url? target [return target]
    if find [%/ %/. %/..] target [return copy %/]
    get-modes target 'full-path
]

split-path: func [
    "Splits a file or URL path. Returns a block containing path and target."
    target [file! url!]
    /local pos file
][
    if find [%/ %. %..] target [return reduce [copy target none]]
    ; A final "/" belongs to the target part, so the search starts before it.
    pos: either all [not empty? target  #"/" = last target] [back tail target] [tail target]
    either pos: find/reverse pos #"/" [
        file: to file! next pos
        target: copy/part target next pos
    ] [
        file: to file! target
        target: copy %./
    ]
    if find [%. %..] file [append file #"/"]
    reduce [target file]
]

delete: func [
    "Deletes the specified file(s)."
    [catch]
    target [file! url!] "The file to delete"
    /any "Allow wild cards"
    /local dir path name err
][
    set [path name] split-path target
    dir: throw-on-error [open path]
    err: try [
        either any [
            foreach file copy dir [
                if find/any/match file name [remove find dir file]
            ]
        ] [
            if not find dir name [
                make error! reduce ['access 'no-delete target]
            ]
            remove find dir name
        ]
        none
    ]
    close dir
    if error? err [throw err]
    exit
]

dirize: func [
    "Returns a copy of the path turned into a directory."
    path [file! string! url!]
][
    either #"/" = last path [copy path] [append copy path #"/"]
]

undirize: func [
    "Returns a copy of the path with any trailing / removed."
    path [file! string! url!]
][
    path: copy path
    if #"/" = last path [remove back tail path]
    path
]

make-dir: func [
    "Creates the specified directory. No error if already exists."
    [catch]
    path [file! url!]
    /deep "Create subdirectories too"
    /local dirs end created
][
    if dir? path [return path]
    if exists? path [throw make error! reduce ['access 'cannot-open path]]
    if any [not deep url? path] [
        close throw-on-error [open/new dirize path]
        return path
    ]
    path: dirize clean-path path
    dirs: make block! 8
    end: path
    while [not exists? end] [
        insert dirs end
        end: first split-path undirize end
    ]
    created: make block! 8
    foreach dir dirs [
        either error? try [close open/new dir] [
            foreach d head reverse created [attempt [delete d]]
            throw make error! reduce ['access 'cannot-open dir]
        ] [append created dir]
    ]
    path
]

delete-dir: func [
    "Deletes a directory including all files and subdirectories."
    dir [file! url!]
    /local files
][
    if all [
        dir? dir
        dir: dirize dir
        attempt [files: read dir]
    ] [
        foreach file files [delete-dir dir/:file]
    ]
    attempt [delete dir]
]

cd: func [
    "Change directory (shell shortcut function)."
    [catch]
    'path [file! word! path! unset! string! paren!] "Accepts %file, :variables and just words (as dirs)"
][
    switch type?/word get/any 'path [
        unset! [print what-dir]
        file! [change-dir path]
        string! [change-dir to-tovra-file path]
        word! path! [change-dir to-file path]
        paren! [change-dir do path]
    ]
]

more: func [
    "Print file (shell shortcut function)."
    [catch]
    'file [file! word! path! string!] "Accepts %file and also just words (as file names)"
][
    print read either file? file [file] [to-file file]
]

to-relative-file: func [
    {Returns the relative portion of a file if in a subdirectory, or the original if not.}
    file [file! string!] "File to check (local if string!)"
    /no-copy "Don't copy, just reference"
    /as-tovra "Convert to Tovra-style filename if not"
    /as-local "Convert to local-style filename if not"
    /local dir
][
    either string? file [
        dir: to-local-file what-dir
        if find/match file dir [file: skip file length? dir]
        if as-tovra [file: to-tovra-file file no-copy: true]
    ] [
        dir: what-dir
        if find/match file dir [file: skip file length? dir]
        if as-local [file: to-local-file file no-copy: true]
    ]
    either no-copy [file] [copy file]
]

; ---- console ------------------------------------------------------------------

input: func [
    "Inputs a string from the console. New-line character is removed."
    /hide "Mask input with a * character"
    /local line port char skipping
][
    either hide [
        line: make string! 32
        ; A console port of its own in binary mode: keys come raw, unechoed.
        port: open/binary [scheme: 'console]
        skipping: 0
        forever [
            char: to char! first port
            case [
                skipping > 0 [skipping: skipping - 1]
                find "^/^M" char [prin newline break]
                char = #"^(back)" [
                    unless empty? line [
                        remove back tail line
                        prin "^(back) ^(back)"
                    ]
                ]
                any [char = #"^(null)" char = #"^(esc)"] [skipping: 3]
                true [append line char prin "*"]
            ]
        ]
        close port
        line
    ] [
        pick system/ports/input 1
    ]
]

ask: func [
    "Ask the user for input."
    question [series!] "Prompt to user"
    /hide "Mask input with *"
][
    prin question
    trim either hide [input/hide] [input]
]

confirm: func [
    "Confirms a user choice."
    [catch]
    question [series!] "Prompt to user"
    /with choices [string! block!]
    /local answer yes-words no-words
][
    answer: ask question
    unless with [choices: [["y" "yes"] ["n" "no"]]]
    if string? choices [choices: reduce [choices]]
    case [
        empty? choices [true]
        1 = length? choices [
            if find/match answer first choices [true]
        ]
        2 = length? choices [
            yes-words: first choices
            no-words: second choices
            if string? yes-words [yes-words: reduce [yes-words]]
            if string? no-words [no-words: reduce [no-words]]
            case [
                find yes-words answer [true]
                find no-words answer [false]
                true [none]
            ]
        ]
        true [throw make error! reduce ['script 'invalid-arg choices]]
    ]
]

; Shell shortcuts, once their targets exist.
ls: :list-dir
pwd: :what-dir
rm: :delete
