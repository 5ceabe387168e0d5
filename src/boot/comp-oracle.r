Tovra [
    Title: "Oracle Access"
    Name: Oracle
    Version: 1.0.0
    Date: 13-Dec-2026
]
