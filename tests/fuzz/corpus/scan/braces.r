{a {b} ^} c}
"q^"" #[block! [a b] 2] #[object! [a: 1]]