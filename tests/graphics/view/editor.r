Tovra [Title: "The desktop's editor: each window saves its own text to its own file"]
;; edition: tovra-view
change-dir dirize to-tovra-file get-env "HOME"

; Two editors open at once: Save in each writes that editor's text to its
; name, whichever was opened last.
a: editor/text %one.txt "text one"
b: editor/text %two.txt "text two"
save-button: func [lay] [foreach f lay/pane [if all [f/style = 'btn f/text = "Save"] [return f]]]
do-face save-button a none
do-face save-button b none
print [mold read %one.txt mold read %two.txt]                   ;== "text one" "text two"
a/pane/2/text: "changed one"
do-face save-button a none
print [mold read %one.txt mold read %two.txt]                   ;== "changed one" "text two"

; A new text with no file requester to name it: Save writes nothing and the
; editor stays as it was.
c: editor none
c/pane/2/text: "kept"
print error? try [do-face save-button c none]                  ;== false
print [c/pane/1/text mold c/pane/2/text]                        ;== Untitled "kept"
