Tovra [Title: "Trim edge cases"]

code-of: func [blk [block!] /local e] [either error? e: try blk [e: disarm e e/code] [none]]

probe trim/auto "    a^/        b^/    c" ;== "a^/    b^/c"
probe trim/lines "a^-b^/c  d"           ;== "a b c d"
probe code-of [trim/all/head " a "]     ;== 311
probe trim "  ^- ^/ "                   ;== ""
probe trim/head "ab  "                  ;== "ab  "
probe trim "a  ^/b  ^/"                 ;== "a^/b^/"
