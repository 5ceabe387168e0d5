Tovra [
    Title: "Big Numbers"
    Name: bignum
    Version: 1.0.0
    Date: 13-Dec-2026
]
