proc main {} {
    set f [open bench-data.txt r]
    set whole [read $f]
    close $f
    set size [string length $whole]
    unset whole
    set n 0
    set len 0
    set f [open bench-data.txt r]
    while {[gets $f line] >= 0} { incr n; incr len [string length $line] }
    close $f
    puts "$size $n $len"
}
main
