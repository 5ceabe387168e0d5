Tovra [Title: "files: read a 100 MB file whole and by lines"]
whole: read %bench-data.txt
size: length? whole
whole: none
lines: read/lines %bench-data.txt
n: length? lines
len: 0
foreach line lines [len: len + length? line]
print [size n len]
