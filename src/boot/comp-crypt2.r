Tovra [
    Title: "Encryption Level 2"
    Name: crypt2
    Version: 1.3.0
    Date: 13-Dec-2026
]
