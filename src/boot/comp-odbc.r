Tovra [
    Title: "ODBC Access"
    Name: ODBC
    Version: 1.0.0
    Date: 13-Dec-2026
]
