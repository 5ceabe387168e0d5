Tovra [Title: "Child" Date: 1-Jan-2026]
print ["child args:" mold system/script/args]
print ["child title:" system/script/title]
print ["parent title:" system/script/parent/title]
child-result: 42
