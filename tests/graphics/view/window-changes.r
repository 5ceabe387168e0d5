Tovra [Title: "Window faces: size and offset changes go to the window, and come back as events"]
;; edition: tovra-view

; show puts the face back until the window reports its new size and place
w: make face [offset: 30x40 size: 50x40 color: 0.0.255 edge: none text: "w"]
log: copy []
w/feel: make face/feel [detect: func [f e] [append log e/type e]]
view/new w
clear log
w/size: 80x60
show w
print w/size                                                    ;== 50x40
wait 0.05
i: to image! w
print [w/size i/size mold log]                                  ;== 80x60 80x60 [resize]
clear log
w/offset: 5x6
show w
print w/offset                                                  ;== 30x40
wait 0.05
print [w/offset mold log]                                       ;== 5x6 [offset]

; a resize to the size the face already has is not an event for the faces
clear log
show w
wait 0.05
print mold log                                                  ;== []

; the window's title follows the face text on a text change
w/text: "new title" w/changes: 'text
show w
print w/text                                                    ;== new title
unview/all
print length? system/view/screen-face/pane                      ;== 0
