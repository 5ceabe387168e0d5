Tovra [
    Title: "Secure Socket Layer"
    Name: ssl
    Version: 1.0.0
    Date: 13-Dec-2026
]
