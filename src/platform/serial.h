// Serial devices: termios on a tty, opened exclusively and without
// blocking.  The interpreter never blocks in a read or write here: reads
// take what the device holds, and the ports layer waits for more in the
// one OS wait (the descriptor is in its poll set while a wait asks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct SerialSettings {
  int32_t speed;       // bits per second
  int data_bits;       // 7 or 8
  char parity;         // 'n', 'o' or 'e'
  int stop_bits;       // 1 or 2
  bool rts_cts;        // hardware handshake
};

// The device of a name "comN": /dev/ttyS(N-1); "" when the name is not one.
std::string serial_com_device(const std::string& name);
// Opens a tty for reading and writing, exclusively (a second open fails
// with EBUSY); answers the descriptor or -errno.
int serial_open(const std::string& path);
// Applies the settings; false when the device refuses them or the speed
// has no termios rate.
bool serial_apply(int fd, const SerialSettings& s);
// Bytes waiting to be read (0 on error).
int64_t serial_queued(int fd);
// Reads what is there, up to n bytes: the count, 0 with nothing, -1 on error.
int64_t serial_read(int fd, uint8_t* buf, size_t n);
// Writes all n bytes, waiting for room as the device drains; false on error.
bool serial_write(int fd, const uint8_t* buf, size_t n);
void serial_close(int fd);
