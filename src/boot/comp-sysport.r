Tovra [
    Title: "System Port"
    Name: sysport
    Version: 1.0.0
    Date: 13-Dec-2026
]

; The system port is opened once everything else has started.
queue-boot "System-Port" 40 [
    system/ports/system: open [scheme: 'system]
]
