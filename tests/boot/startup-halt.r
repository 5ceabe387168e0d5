Tovra [Title: "Start-up: halt in a prompt-less run ends it normally"]

print "one"                                         ;== one
halt
print "two"
