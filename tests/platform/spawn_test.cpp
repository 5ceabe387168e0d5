// Starting programs on its own: a program that cannot start is reported by
// spawn_process itself (the exec failing in the child included), never as
// a child that ran and exited, so `call` can raise for it everywhere; and
// the signals the process was started with ignored stay ignored in the child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "platform/spawn.h"

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/tovra-spawn-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) {}
  }
  std::string operator/(const char* f) const { return path + "/" + f; }
};

void write_file(const std::string& path, const char* text, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text, strlen(text)), (ssize_t)strlen(text));
  close(fd);
  chmod(path.c_str(), mode);
}

// Starts argv, waits, and answers spawn_process's answer; *code gets the
// child's exit status when it started.
int run(const std::vector<std::string>& argv, const std::string& dir, int* code) {
  pid_t pid = -1;
  int rc = spawn_process(argv, dir, nullptr, &pid);
  if (rc == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return rc;
}

TEST(Spawn, StartFailuresAreReportedNotExitCodes) {
  TempDir d;
  write_file(d / "text.sh", "echo no\n", 0644);           // not executable
  write_file(d / "garbage", "not a program\n", 0755);     // executable, no format
  mkdir((d / "dir").c_str(), 0755);
  struct Case {
    std::vector<std::string> argv;
    std::string dir;
    int err;
  } cases[] = {
      {{d / "missing"}, "", ENOENT},
      {{"tovra-no-such-program-in-path"}, "", ENOENT},
      {{d / "text.sh"}, "", EACCES},
      {{d / "garbage"}, "", ENOEXEC},
      {{d / "dir"}, "", EACCES},
      {{"true"}, d / "no-such-dir", ENOENT},   // the working directory
  };
  for (const Case& c : cases) {
    int code = -2;
    EXPECT_EQ(run(c.argv, c.dir, &code), c.err) << c.argv[0] << " in '" << c.dir << "'";
    EXPECT_EQ(code, -2) << c.argv[0] << " ran";
  }
  int code = -2;
  EXPECT_EQ(run({"sh", "-c", "exit 7"}, d.path, &code), 0);
  EXPECT_EQ(code, 7);
  // A shell that cannot find the program is a child that ran: 127.
  EXPECT_EQ(run({"/bin/sh", "-c", "tovra-no-such-program-in-path 2>/dev/null"}, "", &code), 0);
  EXPECT_EQ(code, 127);
}

// The child's ignored signals, as the kernel shows them.
bool child_ignores_sigint() {
  int code = -2;
  // grep answers 0 when the mask line has SIGINT (bit 1 of the last digit).
  int rc = run({"/bin/sh", "-c", "grep -Eq '^SigIgn:.*[2367abef]$' /proc/self/status"}, "", &code);
  return rc == 0 && code == 0;
}

TEST(Spawn, SignalsIgnoredAtStartStayIgnoredInChildren) {
  struct sigaction old {}, ign {}, dfl {};
  ign.sa_handler = SIG_IGN;
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGINT, &ign, &old);
  note_inherited_signals();
  EXPECT_TRUE(child_ignores_sigint());
  sigaction(SIGINT, &dfl, nullptr);
  note_inherited_signals();
  EXPECT_FALSE(child_ignores_sigint());
  sigaction(SIGINT, &old, nullptr);
  note_inherited_signals();
}

}  // namespace
