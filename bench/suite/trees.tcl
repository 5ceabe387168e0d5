proc bottom_up {d} {
    if {$d == 0} { return [list {} {}] }
    return [list [bottom_up [expr {$d - 1}]] [bottom_up [expr {$d - 1}]]]
}
proc check {t} {
    if {[lindex $t 0] eq {}} { return 1 }
    return [expr {1 + [check [lindex $t 0]] + [check [lindex $t 1]]}]
}
set total 0
for {set i 0} {$i < 8} {incr i} { incr total [check [bottom_up 16]] }
puts $total
