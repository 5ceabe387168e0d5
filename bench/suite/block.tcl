proc main {} {
    set b {}
    set v 1
    for {set i 0} {$i < 1000000} {incr i} { set v [expr {($v * 75 + 74) % 65537}]; lappend b $v }
    set sum 0
    foreach x $b { set sum [expr {($sum + $x) % 1000003}] }
    set c [lsort -integer $b]
    puts "$sum [lindex $c 0] [lindex $c 499999] [lindex $c end]"
}
main
