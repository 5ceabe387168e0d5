proc main {} {
    set h [dict create]
    for {set i 1} {$i <= 200000} {incr i} { dict set h "k$i" $i }
    set sum 0
    for {set i 1} {$i <= 200000} {incr i} { set sum [expr {($sum + [dict get $h "k$i"]) % 1000003}] }
    puts "[dict size $h] $sum"
}
main
