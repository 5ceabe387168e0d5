; Natives: section 1 of the core boot block.
;
; Each `native` takes the next routine of the core native table, so this
; order is that table's; the build generates the table from this file
; (routine N_<name>) and counts the natives.  Argument and refinement order
; is the frame the routine reads; the build names each slot
; (ARG_<native>::<word> in boot_args.h), so routines never count them.

alias: native [
    "Creates an alternate alias for a word."
    word [word!] "Word to alias"
    name [string!] "Name of alias"
]
all: native [
    "Shortcut AND. Evaluates and returns at the first FALSE or NONE."
    block [block!] "Block of expressions"
]
any: native [
    "Shortcut OR. Evaluates and returns the first value that is not FALSE or NONE."
    block [block!] "Block of expressions"
]
as-string: native [
    "Coerces any type of string into a string! datatype without copying it."
    string [any-string!]
]
as-binary: native [
    "Coerces any type of string into a binary! datatype without copying it."
    string [any-string!]
]
bind: native [
    "Binds words to a specified known word or object."
    words [block! any-word!] "A block of words or a single word"
    known-word [any-word! object! port!] "A word bound to the context, or an object"
    /copy "Bind and return a deep copy of a block, don't modify original"
]
unbind: native [
    "Unbinds words from context."
    words [block! any-word!] "A word or block (modified) (returned)"
    /deep "Process nested blocks"
]
bound?: native [
    "Returns the context in which a word is bound."
    words [any-word!]
]
break: native [
    "Breaks out of a loop, while, until, repeat, foreach, etc."
    /return "Forces the loop function to return a value"
    value [any-type!]
]
case: native [
    "Evaluates each condition, and when true, evaluates what follows it."
    block [block!] "Block of cases (conditions followed by values)"
    /all "Evaluate all cases (do not stop at first TRUE case)"
]
catch: native [
    "Catches a throw from a block and returns its value."
    block [block!] "Block to evaluate"
    /name "Catches a named throw"
    word [word! block!] "One or more names"
]
checksum: native [
    "Returns a CRC or other type of checksum."
    data [any-string!] "Data to checksum"
    /tcp "Returns an Internet TCP 16-bit checksum."
    /secure "Returns a cryptographically secure checksum."
    /hash "Returns a hash value"
    size [integer!] "Size of the hash table"
    /method "Method to use"
    word [word!] "Method: SHA1 MD5 MD4"
    /key "Returns keyed HMAC value"
    key-value [any-string!] "Key to use"
]
comment: native [
    "Ignores the argument value and returns nothing."
    value "A string, block, or any other value"
]
debase: native [
    "Converts a string from a different base representation to binary."
    value [any-string!] "The string to convert"
    /base "Allow a selection of a different base for conversion"
    base-value [integer!] "The base to convert from: 64, 16, or 2"
]
dehex: native [
    "Converts URL-style hex encoded (%xx) strings."
    value [any-string!] "The string to dehex"
]
exclude: native [
    "Returns the first set less the second set."
    set1 [series! bitset!] "First data set"
    set2 [series! bitset!] "Second data set"
    /case "Uses case-sensitive comparison"
    /skip "Treat the series as records of fixed size"
    size [integer!]
]
difference: native [
    "Returns the difference of two data sets."
    set1 [series! bitset! date!] "First data set"
    set2 [series! bitset! date!] "Second data set"
    /case "Uses case-sensitive comparison"
    /skip "Treat the series as records of fixed size"
    size [integer!]
]
disarm: native [
    "Converts an error to an object that can be accessed."
    error [error!] "Error to disarm"
]
do: native [
    "Evaluates a block, file, URL, function, word, or any other value."
    value "Normally a file name, URL, or block"
    /args "If value is a script, this will set its system/script/args"
    arg "Args passed to a script. Normally a string."
    /next "Do next expression only.  Return block with result and new position."
]
either: native [
    "If condition is TRUE, evaluates the first block, else evaluates the second."
    condition
    true-block [block!]
    false-block [block!]
]
else: native [
    "Obsolete: use the EITHER function."
]
enbase: native [
    "Converts a string to a different base representation."
    value [any-string!] "The string to convert"
    /base "Allow a selection of a different base for conversion"
    base-value [integer!] "The base to convert to: 64, 16, or 2"
]
exit: native [
    "Exits a function, returning no value."
]
foreach: native [
    "Evaluates a block for each value(s) in a series."
    'word [get-word! word! block!] "Word or block of words to set each time (will be local)"
    data [series!] "The series to traverse"
    body [block!] "Block to evaluate each time"
]
remove-each: native [
    "Removes a value from a series for each block that returns TRUE."
    'word [get-word! word! block!] "Word or block of words to set each time (will be local)"
    data [series!] "The series to traverse"
    body [block!] "Block to evaluate. Return TRUE to remove."
]
form: native [
    "Converts a value to a string."
    value "The value to form"
]
free: native [
    "Frees a library or a struct."
    value [library! struct!]
]
get: native [
    "Gets the value of a word."
    word [any-word! object! none!] "Word to get"
    /any "Allows any type of value, even unset."
]
get-env: native [
    "Gets the value of an operating system environment variable."
    var [string!] "Variable to get"
]
list-env: native [
    "Returns a block of OS environment variables."
]
halt: native [
    "Stops evaluation and returns to the input prompt."
]
if: native [
    "If condition is TRUE, evaluates the block."
    condition
    then-block [block!]
    /else "If not true, evaluate this block"
    else-block [block!]
]
in: native [
    "Returns the word in the object's context."
    object [object! port!]
    word [any-word!] "Word to check"
]
intersect: native [
    "Returns the intersection of two data sets."
    set1 [series! bitset!] "First data set"
    set2 [series! bitset!] "Second data set"
    /case "Uses case-sensitive comparison"
    /skip "Treat the series as records of fixed size"
    size [integer!]
]
load: native [
    "Loads a file, URL, or string. Binds words to global context."
    source [file! url! string! any-block! binary!] "A file, URL, or string series"
    /header "Includes Tovra header object if present"
    /next "Load the next value only. Return block with value and new position."
    /library "Load a DLL or shared library"
    /markup "Convert HTML and XML to a block"
    /all "Load all values. Does not evaluate Tovra header."
]
loop: native [
    "Evaluates a block a specified number of times."
    count [integer!] "Number of repetitions"
    block [block!] "Block to evaluate"
]
minimum-of: native [
    "Finds the smallest value in a series"
    series [series!] "Series to search"
    /skip "Treat the series as records of fixed size"
    size [integer!]
    /case "Case sensitive comparison"
]
maximum-of: native [
    "Finds the largest value in a series"
    series [series!] "Series to search"
    /skip "Treat the series as records of fixed size"
    size [integer!]
    /case "Case sensitive comparison"
]
mold: native [
    "Converts a value to a Tovra readable string."
    value "The value to mold"
    /only "For a block value, mold only its contents, no outer []"
    /all "Mold in serialized format"
    /flat "No indentation"
]
new-line: native [
    "Sets or clears the new-line marker within a block."
    block [block!] "Position in block to change marker"
    value "Set TRUE for newline"
    /all "Set or clear marker to end of block"
    /skip "Set or clear marker periodically to the end of the block"
    size [integer!]
]
new-line?: native [
    "Returns the state of the new-line marker within a block."
    block [block!] "Position in block to check marker"
]
not: native [
    "Returns the logic complement."
    value "(Only FALSE and NONE return TRUE)"
]
now: native [
    "Returns the current local date and time."
    /year "Returns the year only."
    /month "Returns the month only."
    /day "Returns the day of the month only."
    /time "Returns the time only."
    /zone "Returns the time zone offset from GMT only."
    /date "Returns date only."
    /weekday "Returns day of the week as integer (Monday is day 1)."
    /yearday "Returns day of the year (Julian)"
    /precise "Use nanosecond precision"
]
access-os: native [
    "Access to various operating system functions (getuid, setuid, getpid, kill, etc.)"
    field [word!] "uid, euid, gid, egid, pid"
    /set "To set or kill pid (sig 15)"
    value [integer!] "Argument, such as uid, gid, or pid"
]
parse: native [
    "Parses a series according to rules."
    input [series!] "Input series to parse"
    rules [block! string! none!] "Rules to parse by (none = ,;)"
    /all "For simple rules (not blocks) parse all chars including whitespace"
    /case "Uses case-sensitive comparison"
]
prin: native [
    "Outputs a value with no line break."
    value
]
print: native [
    "Outputs a value followed by a line break."
    value "The value to print"
]
quit: native [
    "Stops evaluation and exits the program."
    /return "Returns a value to the parent process."
    value [integer!]
]
recycle: native [
    "Recycles unused memory."
    /off "Disable auto-recycling"
    /on "Enable auto-recycling"
    /torture "Constant recycle (for internal debugging)"
]
reduce: native [
    "Evaluates an expression or block expressions and returns the result."
    value
    /only "Only evaluate words and paths, not functions"
    words [block! none!] "Optional words that are not evaluated (keywords)"
]
compose: native [
    "Evaluates a block of expressions, only evaluating parens, and returns a block."
    value "Block to compose"
    /deep "Compose nested blocks"
    /only "Inserts a block value as a block"
]
construct: native [
    "Creates an object, but without evaluating its specification."
    block [block!] "Object specification block"
    /with "Default object"
    object [object!]
]
repeat: native [
    "Evaluates a block a number of times or over a series."
    'word [word!] "Word to set each time"
    value [integer! series!] "Maximum number or series to traverse"
    body [block!] "Block to evaluate each time"
]
return: native [
    "Returns a value from a function."
    value [any-type!]
]
reverse: native [
    "Reverses a series and similar types."
    value [series! tuple! pair!]
    /part "Limits to a given length or position."
    range [integer! series!]
]
save: native [
    "Saves a value or a block to a file or URL."
    where [file! url! binary!] "Where to save it."
    value "Value to save."
    /header "Save it with a header"
    header-data [block! object!] "Header block or object"
    /bmp "Save image as .bmp file"
    /png "Save image as .png file"
    /all "Save in serialized format"
]
script?: native [
    "Checks file, url, or string for a valid script header."
    value [file! url! string!]
]
set: native [
    "Sets a word or block of words to specified value(s)."
    word [any-word! block! object!] "Word or words to set"
    value [any-type!] "Value or block of values"
    /any "Allows setting words to any value."
    /pad "For objects, if block is too short, remaining words are set to NONE."
]
set-env: native [
    "Sets the value of an operating system environment variable (for current process)."
    var [string!] "Variable to set"
    value [string! none!] "Value to set, or NONE to unset it"
]
shift: native [
    "Shifts the integer or binary value by the given number of bits."
    data [integer! binary!]
    bits [integer!] "Number of bits to shift"
    /left "Shift bits to the left (right is default)"
    /logical "Use logical shift (unsigned, fill with zero)"
    /part "Shift only part of a series"
    length [integer!]
]
switch: native [
    "Selects a choice and evaluates the block that follows it."
    value "Target value"
    cases [block!] "Block of cases to check"
    /default "Default case if no others found"
    case "Block to evaluate (or any value)"
    /all "Evaluate all matches (not just first one)"
]
throw: native [
    "Throws control back to a previous catch."
    value [any-type!] "Value returned from catch"
    /name "Throws to a named catch"
    word [word!]
]
to-hex: native [
    "Converts an integer to a hex issue!."
    value [integer!] "Value to be converted"
]
trace: native [
    "Enables and disables evaluation tracing."
    mode [logic!]
    /net "Network tracing"
    /function "Traces only function calls"
]
try: native [
    "Tries to DO a block and returns its value or an error."
    block [block!]
]
type?: native [
    "Returns a value's datatype."
    value [any-type!]
    /word "Returns the datatype as a word"
]
union: native [
    "Returns all elements within two data sets, no duplicates."
    set1 [series! bitset!] "First data set"
    set2 [series! bitset!] "Second data set"
    /case "Uses case-sensitive comparison"
    /skip "Treat the series as records of fixed size"
    size [integer!]
]
unique: native [
    "Returns the data set with duplicates removed."
    set [series!]
    /case "Uses case-sensitive comparison"
    /skip "Treat the series as records of fixed size"
    size [integer!]
]
unless: native [
    "Evaluates the block if condition is not TRUE."
    condition
    block [block!]
]
unprotect: native [
    "Unprotect a word or block of words."
    value [word! block!]
]
unset: native [
    "Unsets the value of a word."
    word [word! block!] "Word or block of words"
]
until: native [
    "Evaluates a block until it is TRUE."
    block [block!]
]
use: native [
    "Defines words local to a block."
    words [block! word!] "Local word(s) to the block"
    body [block!] "Block to evaluate"
]
value?: native [
    "Returns TRUE if the word has been set."
    value
]
while: native [
    "While a condition block is TRUE, evaluates another block."
    cond-block [block!]
    body-block [block!]
]
compress: native [
    "Compresses a string series and returns it."
    data [any-string!] "Data to compress"
]
decompress: native [
    "Decompresses a binary series back to a string."
    data [binary!] "Data to decompress"
]
secure: native [
    "Specifies security policies (access levels and directories)."
    'level [word! block!] "Global access level or a block of policies"
]
open: native [
    "Opens a new port connection."
    spec [file! url! port! object! block!]
    /binary "Preserves contents exactly."
    /string "Translates all line terminators."
    /direct "Opens the port without buffering."
    /seek "Opens port in seek mode without buffering."
    /new "Creates a file. (Need not already exist.)"
    /read "Read only. Disables write operations."
    /write "Write only.  Disables read operations."
    /no-wait "Returns immediately without waiting if no data."
    /lines "Handles data as lines."
    /with "Specifies alternate line termination."
    end-of-line [char! string!]
    /allow "Specifies the protection attributes when created."
    access [block!]
    /mode "Block of above refinements."
    args [block!]
    /custom "Allows special refinements."
    params [block!]
    /skip "Skips a number of bytes."
    length [number!]
]
close: native [
    "Closes an open port connection."
    port [port!]
]
read: native [
    "Reads from a file, url, or port-spec (block or object)."
    source [file! url! object! block!]
    /binary "Preserves contents exactly."
    /string "Translates all line terminators."
    /direct "Opens the port without buffering."
    /no-wait "Returns immediately without waiting if no data."
    /lines "Handles data as lines."
    /part "Reads a specified amount of data."
    size [number!]
    /with "Specifies alternate line termination."
    end-of-line [char! string!]
    /mode "Block of above refinements."
    args [block!]
    /custom "Allows special refinements."
    params [block!]
    /skip "Skips a number of bytes."
    length [number!]
]
read-io: native [
    "Low level read from a port."
    port [port!] "Already opened port."
    buffer [any-string!] "Buffer to read into."
    length [number!] "Maximum number of bytes to read."
]
write-io: native [
    "Low level write to a port."
    port [port!] "Already opened port."
    buffer [any-string!] "Buffer to write from."
    length [number!] "Number of bytes to write."
]
write: native [
    "Writes to a file, url, or port-spec (block or object)."
    destination [file! url! object! block!]
    value
    /binary "Preserves contents exactly."
    /string "Translates all line terminators."
    /direct "Opens the port without buffering."
    /append "Writes to the end of an existing file."
    /no-wait "Returns immediately without waiting if no data."
    /lines "Handles data as lines."
    /part "Reads a specified amount of data."
    size [number!]
    /with "Specifies alternate line termination."
    end-of-line [char! string!]
    /allow "Specifies the protection attributes when created."
    access [block!]
    /mode "Block of above refinements."
    args [block!]
    /custom "Allows special refinements."
    params [block!]
]
update: native [
    "Updates external and internal information about a port."
    port [port!]
]
query: native [
    "Returns information about a file, url or port."
    target [file! url! block! port! object!]
    /clear "Clear modification flags."
]
wait: native [
    "Waits for a duration, port, or both."
    value [number! time! port! block! none!]
    /all "Returns all events in a block"
]
input?: native [
    "Returns TRUE if input characters are available."
]
exp: native [
    "Raises E (the base of natural logarithm) to the power specified."
    power [number!]
]
log-10: native [
    "Returns the base-10 logarithm."
    value [number!]
]
log-2: native [
    "Return the base-2 logarithm."
    value [number!]
]
log-e: native [
    "Returns the base-E (natural number) logarithm."
    value [number!]
]
square-root: native [
    "Returns the square root of a number."
    value [number!]
]
cosine: native [
    "Returns the trigonometric cosine."
    value [number!] "In degrees by default"
    /radians "Value is specified in radians."
]
sine: native [
    "Returns the trigonometric sine."
    value [number!] "In degrees by default"
    /radians "Value is specified in radians."
]
tangent: native [
    "Returns the trigonometric tangent."
    value [number!] "In degrees by default"
    /radians "Value is specified in radians."
]
arccosine: native [
    "Returns the trigonometric arccosine (in degrees by default)."
    value [number!]
    /radians "Returns result in radians."
]
arcsine: native [
    "Returns the trigonometric arcsine (in degrees by default)."
    value [number!]
    /radians "Returns result in radians."
]
arctangent: native [
    "Returns the trigonometric arctangent (in degrees by default)."
    value [number!]
    /radians "Returns result in radians."
]
protect: native [
    "Protect a word or block to prevent from being modified."
    value [word! block!]
]
lowercase: native [
    "Converts string of characters to lowercase."
    string [any-string! char!] "(modified)"
    /part "Limits to a given length or position."
    range [integer! any-string!]
]
uppercase: native [
    "Converts string of characters to uppercase."
    string [any-string! char!] "(modified)"
    /part "Limits to a given length or position."
    range [integer! any-string!]
]
entab: native [
    "Converts spaces in a string to tabs. (Tab size 4)"
    string [any-string!]
    /size "Specifies the number of spaces per tab."
    number [integer!]
]
detab: native [
    "Converts tabs in a string to spaces. (Tab size 4)"
    string [any-string!]
    /size "Specifies the number of spaces per tab."
    number [integer!]
]
browse: native [
    "Open web browser to a URL or local file."
    value [any-string!]
    /only "Do not attempt to start browser. Use existing browser."
]
launch: native [
    "Launches a new Tovra interpreter process."
    value [any-string!] "The command line arguments"
    /reboot "Reboot the running script."
    /uninstall "Runs the uninstaller."
    /link "Launch the link interpreter."
    url "A url to use."
    /quit "Quit the running script after launching."
    /secure-cmd "Launch with the secure-cmd option."
    /as-is "Launch arguments as they are given."
    /install "Runs the installer."
]
run: native [
    "Runs the system application associated with a file."
    file [file! url! string!] "The file to open (file, URL) or command to run (string)."
    /as "Specify the suffix or type of the file."
    suffix [string! file!]
]
set-browser-path: native [
    "Sets the path to the browser to use for the BROWSE function."
    path [file! string! none!]
]
stats: native [
    "System statistics.  Default is to return total memory used."
    /pools "Returns: width units free-units units-per-alloc segments mem-in-use"
    /types "Returns: Datatype count"
    /series "Returns: total blocks strings other avail free expansions"
    /frames "Returns: total used unused free values-total"
    /recycle "Returns: count series-total series-last frames-total frames-last ballast"
    /evals "Returns: evals eval-blocks functions"
    /clear "Clears the evals counters"
]
get-modes: native [
    "Returns mode settings for a port."
    target [file! url! block! port!]
    modes [word! block!]
]
set-modes: native [
    "Changes mode settings for a port."
    target [file! url! block! port!]
    modes [block!]
]
to-local-file: native [
    "Converts a Tovra file path to the local system file path."
    path [file! string!]
]
to-tovra-file: native [
    "Converts a local system file path to a Tovra file path."
    path [file! string!]
]
encloak: native [
    "Scrambles a string or binary based on a key."
    data [any-string!] "String to scramble (modified)"
    key [any-string!] "Encryption key"
    /with "Key is the hashed key."
]
decloak: native [
    "Descrambles the string scrambled by encloak."
    data [any-string!] "String to descramble (modified)"
    key [any-string!] "Encryption key"
    /with "Key is the hashed key."
]
create-link: native [
    "Creates a shell link (shortcut) to a file."
    source [string! file!] "File to link to (local)"
    dest [string! file!] "Name for new link (local)"
    /start "Directory to start in"
    dir [string! file!] "Directory to start in (Windows)"
    /note "Link description text"
    desc [string!] "Link description text (Windows)"
    /args "Provide command arguments"
    arg-str [string! none!] "Provide command arguments"
]
do-browser: native [
    "Runs code in a browser plug-in (when one is present)."
    code [string!]
]
terminal?: native [
    "True when standard input is a terminal, where someone can press enter."
]
