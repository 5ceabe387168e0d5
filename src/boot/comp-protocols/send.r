; send: mails a message, with any attachments, through esmtp.

send: func [
    "Sends a message to an address (or block of addresses)."
    address [email! block!] message /only /header header-obj [object!]
    /attach files [file! block!] /subject subj /show
    /local hdr from addrs text boundary parts data name body smtp who
] [
    text: either string? message [copy message] [mold message]
    hdr: either header [make header-obj []] [
        make system/standard/email [
            Subject: copy/part any [first parse/all text "^/" ""] 50
        ]
    ]
    if subject [hdr/Subject: form subj]
    if none? hdr/From [
        if none? system/user/email [return net-utils/net-error "Email header not set: no from address"]
        hdr/From: either all [string? system/user/name not empty? system/user/name] [
            rejoin [system/user/name " <" system/user/email ">"]
        ] [system/user/email]
    ]
    if none? hdr/Date [hdr/Date: net-utils/to-idate now]
    from: either email? hdr/From [hdr/From] [
        any [all [who: find hdr/From "<" to-email copy/part next who find who ">"] to-email hdr/From]
    ]
    if attach [
        boundary: rejoin ["--__TOVRA--" system/product "--" system/version "--"
            checksum form now/precise "__"]
        hdr/MIME-Version: "1.0"
        hdr/Content-Type: rejoin ["multipart/mixed; boundary=" mold boundary]
        body: rejoin ["This is a multi-part message in MIME format." newline newline
            "--" boundary newline "Content-Type: text/plain" newline newline text newline]
        if not block? files [files: reduce [files]]
        parts: copy []
        foreach f files [
            either file? f [repend parts [f none]] [
                either block? f [repend parts [f/1 f/2]] [repend parts [f none]]
            ]
        ]
        foreach [name data] parts [
            if none? data [data: read/binary name]
            if not any [string? data binary? data] [data: mold data]
            data: enbase to-binary data
            replace/all data newline ""
            name: second split-path to-file name
            append body rejoin ["--" boundary newline
                "Content-Type: application/octet-stream; name=" mold form name newline
                "Content-Transfer-Encoding: base64" newline
                "Content-Disposition: attachment; filename=" mold form name newline newline]
            while [not empty? data] [
                append body copy/part data 72 append body newline
                data: skip data 72
            ]
        ]
        append body rejoin ["--" boundary "--" newline]
        text: body
    ]
    addrs: either block? address [address] [reduce [address]]
    net-utils/header-check hdr
    smtp: open esmtp://
    either only [
        addrs: collect [foreach a addrs [if email? a [keep a]]]
        hdr/To: rejoin collect [foreach a addrs [keep form a keep ", "]]
        clear skip tail hdr/To -2
        insert smtp reduce [from addrs rejoin [net-utils/export hdr newline text]]
    ] [
        foreach a addrs [
            if email? a [
                hdr/To: either show [
                    who: rejoin collect [foreach b addrs [keep form b keep ", "]]
                    clear skip tail who -2
                    who
                ] [a]
                insert smtp reduce [from reduce [a] rejoin [net-utils/export hdr newline text]]
            ]
        ]
    ]
    close smtp
]

net-utils/loading?: false
