Tovra [Title: "x"]
print "hello"
