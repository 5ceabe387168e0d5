/*
 * Starts child processes with posix_spawn, optionally in another directory, with replaced standard
 * streams, reset signals and a process group of their own. It also keeps a list of children to
 * reap later without blocking, and holds helpers for what the children run: CR and CR LF become LF
 * across separate reads, text is single-quoted for a shell, and wait statuses become exit codes.
 */
#include "platform/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/signals.h"

extern char** environ;

namespace {

// Pids from add_unwaited; each stays until waitpid reports it ended or not a child of ours.
std::vector<pid_t> unwaited;

}  // namespace

int spawn_process(const std::vector<std::string>& argv, const std::string& dir, const int* child_fds,
                  pid_t* pid, bool own_group) {
  if (argv.empty()) return EINVAL;
  std::vector<char*> av;
  // The pointers borrow argv's strings, so argv must outlive the spawn call.
  for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  if (child_fds)
    for (int i = 0; i < 3; i++)
      if (child_fds[i] >= 0) posix_spawn_file_actions_adddup2(&fa, child_fds[i], i);
  // Queued after the dup2 actions, so descriptors 0 to 2 survive and nothing above them is
  // inherited.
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
  // Example: started under nohup, SIGHUP is in kept, so it is left out of the reset set and stays
  // ignored.
  for (int sig = 1; sig < NSIG; sig++)
    if (sigismember(&kept, sig) == 1) sigdelset(&all, sig);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_group) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);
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
    // ECHILD: already reaped elsewhere or not our child, so polling it again would never succeed.
    if (r == unwaited[i] || (r < 0 && errno == ECHILD)) {
      // Swap-with-last removal; i is not advanced, so the moved pid is checked next.
      unwaited[i] = unwaited.back();
      unwaited.pop_back();
    } else {
      i++;
    }
  }
}

void translate_line_ends(const uint8_t* in, size_t n, bool* cr_pending, bool at_end, std::string& out) {
  out.reserve(out.size() + n + 1);
  size_t i = 0;
  // Example: "a\r" then "\nb" gives "a" then "\nb": one LF.
  if (*cr_pending && n > 0) {
    *cr_pending = false;
    out += '\n';
    if (in[0] == '\n') i = 1;
  }
  for (; i < n; i++) {
    uint8_t c = in[i];
    if (c != '\r') {
      out += (char)c;
      continue;
    }
    if (i + 1 == n) {
      *cr_pending = true;   // the LF may be in the next read
      break;
    }
    out += '\n';
    if (in[i + 1] == '\n') i++;
  }
  if (at_end && *cr_pending) {
    *cr_pending = false;
    out += '\n';
  }
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Example: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

int exit_code_of_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Example: SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}
