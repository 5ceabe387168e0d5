;-- The cache of files fetched from the network --------------------------------

; A URL's file in the cache: the public folder under the view root, then the
; host, the path and the target.  Dot segments are resolved first and never
; climb out of the host's folder, so no URL names a file outside the cache.
path-thru: func [
    "The local cache file of a URL (none when it has no host)."
    url [url! file!] /local parts host out
] [
    if file? url [return url]
    parts: decode-url url
    host: parts/host
    if any [
        none? host empty? host find ["." ".."] host
        find host "/" find host "\"
    ] [return none]
    if parts/port-id [host: rejoin [host "-" parts/port-id]]
    out: copy []
    foreach s parse rejoin [any [parts/path ""] any [parts/target ""]] "/" [
        case [
            any [empty? s s = "."] []
            s = ".." [if not empty? out [remove back tail out]]
            find s "\" [return none]
            true [append out s]
        ]
    ]
    if empty? out [append out "index"]
    to-file rejoin [view-root %public/ host "/" out/1 rejoin-path next out]
]

; The rest of a path's segments, each after a slash.
rejoin-path: func [segments [block!] /local out] [
    out: copy ""
    foreach s segments [append append out "/" s]
    out
]

exists-thru?: func ["True when a URL's file is in the cache." url [url! file!] /local file] [
    all [file: path-thru url exists? file]
]

read-net: func [
    "Reads a URL as binary, showing progress through a callback."
    url [url!] /progress callback "Called with the total and the bytes so far"
    /local data
] [
    if error? try [data: read/binary url] [return none]
    if progress [callback length? data length? data]
    data
]

read-thru: func [
    "Reads a URL through the local cache; none on error."
    url [url! file!]
    /progress callback "Called with the total and the bytes so far"
    /update "Fetch it again even when cached"
    /expand "Decompress it after the transfer"
    /check info "Version, checksum, date or size the cached copy must match"
    /to local-file [file!] "Where to keep it"
    /local file data stale
] [
    if file? url [return attempt [read/binary url]]
    file: any [local-file path-thru url]
    if none? file [return none]
    stale: any [update not exists? file]
    if all [check not stale] [stale: not cached-matches? attempt [read/binary file] file info]
    if not stale [return attempt [read/binary file]]
    data: either progress [read-net/progress url :callback] [read-net url]
    if none? data [return none]
    if expand [if error? try [data: decompress data] [return none]]
    if error? try [
        make-dir/deep first split-path file
        write/binary file data
    ] [return none]
    data
]

; /check info: a tuple is a version (of the script's header), an integer a
; size, a date a modification date, a binary a checksum.
cached-matches?: func [data [binary! none!] file [file!] info /local hdr] [
    if none? data [return false]
    foreach item compose [(info)] [
        case [
            tuple? item [
                if not all [
                    hdr: attempt [first load/header to string! data]
                    object? hdr
                    hdr/version = item
                ] [return false]
            ]
            integer? item [if item <> length? data [return false]]
            date? item [if item > modified? file [return false]]
            binary? item [if item <> checksum/secure data [return false]]
        ]
    ]
    true
]

load-thru: func [
    "Loads a URL through the local cache; none on error."
    url [url! file!] /update /binary "Keep it binary" /local data
] [
    data: either update [read-thru/update url] [read-thru url]
    if none? data [return none]
    either binary [data] [attempt [load to string! data]]
]

do-thru: func ["Runs a script from a URL through the local cache." url [url! file!] /update /local data] [
    data: either update [read-thru/update url] [read-thru url]
    if none? data [return none]
    do to string! data
]

launch-thru: func ["Launches a script from a URL through the local cache." url [url! file!] /update /local file] [
    if none? either update [read-thru/update url] [read-thru url] [return none]
    if file: path-thru url [launch file]
]

image-cache: []

cached-image: func [
    "Loads an image through the cache, keeping it for later calls."
    image-file [file! url!] /update /clear "Empties the image cache" /local image
] [
    if clear [system/words/clear image-cache]
    if all [not update image: select image-cache image-file] [return image]
    ; A local file that is missing or no image is the script's mistake:
    ; its error names the file.  A URL may just be out of reach.
    image: either url? image-file [
        attempt [load either update [read-thru/update image-file] [read-thru image-file]]
    ] [load image-file]
    if image? image [repend image-cache [image-file image]]
    image
]

request-download: func [
    "Fetches a URL into the cache, showing a progress line; none on error."
    url [url!] /to local-file [file!] /local data
] [
    data: either to [read-thru/update/to url local-file] [read-thru/update url]
    if data [flash/timeout reform ["Downloaded" length? data "bytes"] 0:00:01]
    data
]
