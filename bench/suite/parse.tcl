proc main {} {
    set text ""
    for {set i 1} {$i <= 270000} {incr i} {
        append text "r$i,alpha,beta,[expr {$i % 1000}],gamma delta\n"
    }
    set n 0
    set len 0
    foreach line [split $text "\n"] {
        if {$line eq ""} continue
        foreach f [split $line ","] { incr n; incr len [string length $f] }
    }
    puts "[string length $text] $n $len"
}
main
