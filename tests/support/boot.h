// Start-up shared by the unit tests that need the whole interpreter: booted
// in-process once per test program, or run as a separate program.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "host/host.h"
#include "host/options.h"
#include "kernel/boot.h"

// Boots the interpreter once, quietly, without a window, with the security
// policy taken as given (so nothing asks).
inline void boot_once() {
  static bool booted = false;
  if (booted) return;
  boot_options.flags |= BOOT_QUIET | BOOT_NOWINDOW | BOOT_SECURE_GIVEN;
  boot_interpreter();
  booted = true;
}

// The interpreter binary: it sits one directory above the test programs.
inline std::string interpreter_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string self(buf, (size_t)n);
  std::string dir = self.substr(0, self.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/tovra-command";
}

// Reads what a child writes to fd into out until `marker` is in it (true),
// or the time or the output runs out (false).  An empty marker reads to the
// end of the output.
inline bool read_until(int fd, std::string& out, const std::string& marker, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (marker.empty() || out.find(marker) == std::string::npos) {
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, (size_t)n);
  }
  return true;
}
