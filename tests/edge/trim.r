Tovra [Title: "Trim edge cases"]


probe trim/auto "    a^/        b^/    c" ;== "a^/    b^/c"
probe trim/lines "a^-b^/c  d"           ;== "a b c d"
probe error-of [trim/all/head " a "]    ;== script/invalid-path
probe trim "  ^- ^/ "                   ;== ""
probe trim/head "ab  "                  ;== "ab  "
probe trim "a  ^/b  ^/"                 ;== "a^/b^/"
