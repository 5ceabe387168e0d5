// Serial devices on termios (see serial.h).
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Matches bits per second exactly against the termios rate constants. Any other speed gives
// (speed_t)-1, which serial_apply treats as a refusal.
speed_t termios_speed(int32_t bps) {
  static const struct { int32_t bps; speed_t code; } rates[] = {
      {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
      {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
      {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
      {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
      {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
      {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
  };
  for (const auto& r : rates)
    if (r.bps == bps) return r.code;
  return (speed_t)-1;
}

}  // namespace

std::string serial_com_device(const std::string& name) {
  // OR-ing with 0x20 folds ASCII capitals to lower case, so "COM3" and "com3" both match. At least
  // one character must follow "com".
  if (name.size() < 4 || (name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' || (name[2] | 0x20) != 'm') return "";
  long n = 0;
  for (size_t i = 3; i < name.size(); i++) {
    // Stopping once n passes 100000 keeps n * 10 from overflowing. For example, "com1" gives n=1
    // and "/dev/ttyS0"; "com0" fails the n < 1 test below.
    if (name[i] < '0' || name[i] > '9' || n > 100000) return "";
    n = n * 10 + (name[i] - '0');
  }
  if (n < 1) return "";
  return "/dev/ttyS" + std::to_string(n - 1);
}

int serial_open(const std::string& path) {
  // O_NOCTTY stops the device from becoming the controlling terminal. O_NONBLOCK keeps both the
  // open and later reads from waiting.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -errno;
  if (!isatty(fd)) {
    close(fd);
    return -ENOTTY;
  }
  // TIOCEXCL refuses later opens (but not root's); the lock covers those.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    // flock's EWOULDBLOCK means another descriptor holds the lock, so it is reported as EBUSY.
    // errno is read before close can change it.
    int e = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
    return -e;
  }
  return fd;
}

bool serial_apply(int fd, const SerialSettings& s) {
  speed_t sp = termios_speed(s.speed);
  if (sp == (speed_t)-1) return false;
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  // Raw mode first, then the size, parity, stop and handshake bits are cleared and set again, so
  // settings from an earlier apply do not linger.
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem lines. Any data_bits other than 7 gives 8 bits.
  t.c_cflag |= CLOCAL | CREAD | (s.data_bits == 7 ? CS7 : CS8);
  if (s.parity == 'o') t.c_cflag |= PARENB | PARODD;
  if (s.parity == 'e') t.c_cflag |= PARENB;
  if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
  if (s.rts_cts) t.c_cflag |= CRTSCTS;
  // With VMIN and VTIME zero, read returns at once with whatever bytes are there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, sp) != 0 || cfsetospeed(&t, sp) != 0) return false;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

int64_t serial_queued(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0 || n < 0) return 0;
  return n;
}

int64_t serial_read(int fd, uint8_t* buf, size_t n) {
  for (;;) {
    ssize_t r = read(fd, buf, n);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    // A non-blocking descriptor with nothing waiting answers 0 rather than an error.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

bool serial_write(int fd, const uint8_t* buf, size_t n) {
  while (n > 0) {
    ssize_t r = write(fd, buf, n);
    if (r > 0) {
      buf += r;
      n -= (size_t)r;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {fd, POLLOUT, 0};
      // Waits up to five seconds for room. On a timeout or poll error it returns false, and part
      // of the buffer may already be written.
      if (poll(&p, 1, 5000) <= 0) return false;
      continue;
    }
    // A write that returns 0 also ends here as a failure.
    return false;
  }
  return true;
}

void serial_close(int fd) {
  if (fd >= 0) close(fd);
}
