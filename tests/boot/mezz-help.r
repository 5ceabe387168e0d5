Tovra [Title: "Mezzanine: help, source, what, dump-obj and the information words"]

; ---- help on a native, a function with refinements and an op ---------------
help print
;== USAGE:
;==     PRINT value
;==
;== DESCRIPTION:
;==      Outputs a value followed by a line break.
;==      PRINT is a native value.
;==
;== ARGUMENTS:
;==      value -- The value to print (Type: any)
help append
;== USAGE:
;==     APPEND series value /only
;==
;== DESCRIPTION:
;==      Appends a value to the tail of a series and returns the series head.
;==      APPEND is a function value.
;==
;== ARGUMENTS:
;==      series -- (Type: series port)
;==      value -- (Type: any)
;==
;== REFINEMENTS:
;==      /only -- Appends a block value as a block
help +
;== USAGE:
;==     value1 + value2
;==
;== DESCRIPTION:
;==      Returns the result of adding two values.
;==      + is an op value.
;==
;== ARGUMENTS:
;==      value1 -- (Type: number pair char money date time tuple)
;==      value2 -- (Type: number pair char money date time tuple)
double: func ["Doubles a number." n [integer! decimal!] "The number" /twice "Doubles twice" times [integer!] /local x] [n * 2]
help double
;== USAGE:
;==     DOUBLE n /twice times
;==
;== DESCRIPTION:
;==      Doubles a number.
;==      DOUBLE is a function value.
;==
;== ARGUMENTS:
;==      n -- The number (Type: integer decimal)
;==
;== REFINEMENTS:
;==      /twice -- Doubles twice
;==           times -- (Type: integer)
nodoc: func [a] [a]
? nodoc
;== USAGE:
;==     NODOC a
;==
;== DESCRIPTION:
;==      (undocumented)
;==      NODOC is a function value.
;==
;== ARGUMENTS:
;==      a -- (Type: any)
help append/only
;== USAGE:
;==     APPEND series value /only
;==
;== DESCRIPTION:
;==      Appends a value to the tail of a series and returns the series head.
;==      APPEND is a function value.
;==
;== ARGUMENTS:
;==      series -- (Type: series port)
;==      value -- (Type: any)
;==
;== REFINEMENTS:
;==      /only -- Appends a block value as a block

; ---- values that are not functions ------------------------------------------
help pi
;== PI is a decimal of value: 3.14159265358979
x: [1 2]
help x
;== X is a block of value: [1 2]
help system/version
;== SYSTEM/VERSION is a tuple of value: 2.7.8.4.2
obj: make object! [name: "Ann" age: 42 greet: func ["Says hello."] [print "hi"]]
help obj
;== OBJ is an object of value:
;==     name            Ann
;==     age             42
;==     greet           Says hello.

; ---- searching by text, by pattern and by datatype --------------------------
help "types-o"
;== Found these words:
;==     types-of        Returns a block of the accepted datatypes of ...
help "sp*-of"
;== Found these words:
;==     spec-of         Returns a copy of the specification of a func...
help no-such-word-anywhere
;== No information on no-such-word-anywhere (word has no value)
help "qqzz"
;== No information on qqzz (word has no value)
; The helpers of apply and funct are theirs alone: the user's word list
; (help, completion) never shows them, even once they have been used.
f: funct [a :b 'c] [d: reduce [a b c] d]
print mold apply/only :f [1 print c]                ;== [1 print c]
? app
;== Found these words:
;==     append          Appends a value to the tail of a series and r...
;==     apply           Apply a function to a reduced block of argume...
;==     link-app?       Returns the link application (none: not linked).
? "av1"
;== No information on av1 (word has no value)
? "collect-"
;== Found these words:
;==     collect-words   Collect unique words used in a block (used fo...
print mold reduce [value? 'apply-vars value? 'av1 value? 'collect-set-words]
;== [false false false]
help op!
;== Found these words:
;==     !=              Returns TRUE if the values are not equal.
;==     !==             Returns TRUE if the values are not equal and ...
;==     *               Returns the first value multiplied by the sec...
;==     **              Returns the first number raised to the second...
;==     +               Returns the result of adding two values.
;==     -               Returns the second value subtracted from the ...
;==     /               Returns the first value divided by the second.
;==     //              Returns the remainder of first value divided ...
;==     <               Returns TRUE if the first value is less than ...
;==     <=              Returns TRUE if the first value is less than ...
;==     <>              Returns TRUE if the values are not equal.
;==     =               Returns TRUE if the values are equal.
;==     ==              Returns TRUE if the values are equal and of t...
;==     =?              Returns TRUE if the values are identical.
;==     >               Returns TRUE if the first value is greater th...
;==     >=              Returns TRUE if the first value is greater th...
;==     and             Returns the first value ANDed with the second.
;==     or              Returns the first value ORed with the second.
;==     xor             Returns the first value exclusive ORed with t...

; ---- dump-obj -----------------------------------------------------------------
prin dump-obj obj
;==     name            Ann
;==     age             42
;==     greet           Says hello.
prin dump-obj/match obj "a"
;==     name            Ann
;==     age             42
prin dump-obj/match obj integer!
;==     age             42
prin dump-obj make object! [long: "first line^/second line" big: head insert/dup copy "" "x" 60]
;==     long            first line
;==     big             xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...

; ---- source ---------------------------------------------------------------------
source double
;== double: func ["Doubles a number." n [integer! decimal!] "The number" /twice "Doubles twice" times [integer!] /local x] [n * 2]
source print
;== print: native [
;==     "Outputs a value followed by a line break."
;==     value "The value to print"
;== ]
source not-defined-here
;== not-defined-here: undefined
source x
;== x: [1 2]

; ---- the information words, run in a child interpreter to see their output -------
run: func [code /local out] [
    write %child.r join "Tovra [] " code
    out: copy ""
    call/output reform [to-local-file system/options/boot "-qws child.r"] out
    out
]
change-dir dirize to-tovra-file get-env "HOME"
w: run "what"
print found? find w "append          series value /only^/"
;== true
print found? find w "help            word^/"
;== true
print none? find w "/local"
;== true
lines: parse/all w "^/"
print lines = sort copy lines
;== true
print found? find/match run "about" "Tovra/Command 2.7.8"
;== true
u: run "usage"
print found? all [find u "--cgi" find u "--secure" find u "--noviewtop" find u "+q"]
;== true
; --version takes a text; it prints nothing and quits nothing
v: find u "--version"
print copy/part v find v "^/"
;== --version text   Set the boot version (system/options/boot-version)
print find u "the version and quit"
;== none
print (run "license") = join system/license newline
;== true
print mold run "help"
;== {Use HELP or ? to see information about a word, a path or a value:
;==     help append
;==     ? system/version
;== To find the words whose names hold some text, give the text:
;==     ? "to-"
;==     ? "*-dir"     (* stands for any text)
;== To list the words whose values are of a datatype, give the datatype:
;==     ? datatype!
;== At the prompt, TAB completes the word before the cursor.
;== Other information: about, usage, license, source, what, dump-obj.
;== }

; ---- help on every word that holds a value ------------------------------------
; Its text is kept out of the output; a word whose help fails is printed.
help func
;== USAGE:
;==     FUNC spec body
;==
;== DESCRIPTION:
;==      Defines a user function with given spec and body.
;==      FUNC is a function value.
;==
;== ARGUMENTS:
;==      spec -- Help string (opt) followed by arg words (and opt type and string) (Type: block)
;==      body -- The body block of the function (Type: block)
help-words: copy []
foreach w first system/words [if value? in system/words w [append help-words w]]
help-count: length? help-words
; Under collector torture every word would take too long: every 40th.
if slowdown > 1 [help-words: extract help-words 40]
help-shown: copy ""
help-print: :print help-prin: :prin
help-failed: copy []
foreach w help-words [
    set 'print func [v] [append help-shown reform v]
    set 'prin func [v] [append help-shown reform v]
    if error? try [do reduce ['help w]] [append help-failed w]
    set 'print :help-print set 'prin :help-prin
]
print [mold help-failed help-count > 400 (length? help-shown) > 1000] ;== [] true true
