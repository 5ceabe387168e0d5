oo::class create Counter {
    variable n
    constructor {} { set n 0 }
    method add {k} { set n [expr {($n + $k) % 1000003}] }
    method n {} { return $n }
}
proc main {} {
    set c [Counter new]
    for {set i 1} {$i <= 1000000} {incr i} { $c add $i }
    puts [$c n]
}
main
