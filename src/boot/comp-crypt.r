Tovra [
    Title: "Encryption"
    Name: crypt
    Version: 1.0.0
    Date: 13-Dec-2026
]

crypt-strength?: native [
    "Returns the encryption strength this interpreter supports."
]
