Tovra [
    Title: "Windows Registry Access"
    Name: registry
    Version: 1.0.0
    Date: 13-Dec-2026
]

; Each native takes a key path relative to the root its refinement names
; (HKEY_CURRENT_USER when none is given).

create-reg: native [
    "Creates a registry key and returns TRUE on success. (HKCU is default)"
    key-path [string!]
    /hkcr /hkcu /hklm /hku /hkcc /hkdd
]

exists-reg?: native [
    "Returns TRUE if the registry key exists. (HKCU is default)"
    key-path [string!]
    /hkcr /hkcu /hklm /hku /hkcc /hkdd
]

delete-reg: native [
    "Deletes a registry key (which must have no sub-keys) and returns TRUE on success. (HKCU is default)"
    key-path [string!]
    /hkcr /hkcu /hklm /hku /hkcc /hkdd
]

set-reg: native [
    "Sets a registry value and returns the value, or NONE on failure. (HKCU is default)"
    key-path [string!]
    id [string!] "Name of the value"
    value [any-string!] "Binary or string value (a string starting with % is expandable)"
    /hkcr /hkcu /hklm /hku /hkcc /hkdd
]

get-reg: native [
    "Returns a registry value as a string, or NONE on failure. (HKCU is default)"
    key-path [string!]
    id [string!] "Name of the value"
    /hkcr /hkcu /hklm /hku /hkcc /hkdd
]

list-reg: native [
    "Returns a block of the sub-key names of a registry key, or NONE on failure. (HKCU is default)"
    key-path [string!]
    /values "List the names of the key's values instead"
    /hkcr /hkcu /hklm /hku /hkcc /hkdd
]

unset-reg-funcs: func [
    "Unsets the registry functions."
][
    unset [create-reg exists-reg? delete-reg set-reg get-reg list-reg]
]
