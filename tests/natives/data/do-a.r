Tovra [Title: "A"]
print ["a args:" mold system/script/args "dir:" mold second split-path system/script/path]
do %sub/do-b.r
