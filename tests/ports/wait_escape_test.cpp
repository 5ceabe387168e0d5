// Ctrl+C (SIGINT) ends a long `wait` in the real interpreter at once: the
// escape text is printed, the script halts, and nothing after the wait runs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/boot.h"

extern char** environ;

namespace {

}  // namespace

TEST(WaitEscape, SigintHaltsALongWait) {
  std::string exe = interpreter_path();
  if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "no interpreter at " << exe;

  char script[] = "/tmp/tovra-wait-escape-XXXXXX";
  int sfd = mkstemp(script);
  ASSERT_GE(sfd, 0);
  std::string text = "Tovra []\nprint \"waiting\"\nwait 30\nprint \"after\"\n";
  ASSERT_EQ(write(sfd, text.data(), text.size()), (ssize_t)text.size());
  close(sfd);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  const char* argv[] = {exe.c_str(), "-qws", script, nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, (char**)argv, environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);

  std::string got;
  ASSERT_TRUE(read_until(out[0], got, "waiting\n", 10000)) << got;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));   // well inside the wait
  auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  read_until(out[0], got, "\x01", 5000);   // to the end of output
  int status = 0;
  waitpid(pid, &status, 0);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
  close(out[0]);
  unlink(script);

  EXPECT_EQ(got, "waiting\n(escape)\n");
  EXPECT_LT(took, 3000);
  EXPECT_TRUE(WIFEXITED(status));
}
