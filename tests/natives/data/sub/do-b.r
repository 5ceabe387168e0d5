Tovra [Title: "B" Date: 2-Feb-2026]
print ["b title:" system/script/title "parent:" system/script/parent/title "dir:" mold second split-path system/script/path]
'b-result
