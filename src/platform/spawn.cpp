#include "platform/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/signals.h"

extern char** environ;

namespace {

std::vector<pid_t> unwaited;

}  // namespace

int spawn_process(const std::vector<std::string>& argv, const std::string& dir, const int* child_fds,
                  pid_t* pid) {
  if (argv.empty()) return EINVAL;
  std::vector<char*> av;
  for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  if (child_fds)
    for (int i = 0; i < 3; i++)
      if (child_fds[i] >= 0) posix_spawn_file_actions_adddup2(&fa, child_fds[i], i);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  // Default signal handling and an empty mask in the child: we ignore
  // SIGPIPE ourselves, and an ignored signal would survive the exec.  What
  // was ignored when we were started (nohup, a background job) is what our
  // caller meant for the whole job, so it stays ignored.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none, kept;
  sigfillset(&all);
  sigemptyset(&none);
  inherited_ignored_signals(&kept);
  for (int sig = 1; sig < NSIG; sig++)
    if (sigismember(&kept, sig) == 1) sigdelset(&all, sig);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  int rc = argv[0].find('/') == std::string::npos ? posix_spawnp(pid, av[0], &fa, &attr, av.data(), environ)
                                                  : posix_spawn(pid, av[0], &fa, &attr, av.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc;
}

void add_unwaited(pid_t pid) { unwaited.push_back(pid); }

void reap_unwaited() {
  for (size_t i = 0; i < unwaited.size();) {
    int status;
    pid_t r = waitpid(unwaited[i], &status, WNOHANG);
    if (r == unwaited[i] || (r < 0 && errno == ECHILD)) {
      unwaited[i] = unwaited.back();
      unwaited.pop_back();
    } else {
      i++;
    }
  }
}
