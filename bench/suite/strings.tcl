proc main {} {
    set s ""
    for {set i 0} {$i < 1000000} {incr i} { append s "0123456789" }
    append s "needle"
    for {set i 0} {$i < 100} {incr i} { append s "0123456789" }
    puts "[string length $s] [expr {[string first "needle" $s] + 1}]"
}
main
