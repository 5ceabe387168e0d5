Tovra [
    Title: "MySQL Access"
    Name: MySQL
    Version: 1.0.0
    Date: 13-Dec-2026
]
