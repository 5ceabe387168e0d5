proc main {} {
    set data {}
    for {set i 1} {$i <= 100000} {incr i} { lappend data [list $i "s$i" [list $i [expr {$i + 1}]] 2.5 word] }
    # A fresh string forces the text out and a fresh parse back in.
    set text "$data "
    set sum 0
    set count 0
    foreach e $text {
        incr count
        set sum [expr {($sum + [lindex $e 0] + [lindex $e 2 1]) % 1000003}]
    }
    puts "$count $sum"
}
main
