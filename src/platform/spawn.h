// Starting child processes (posix_spawn) and reaping the ones nobody waits for.
//
// Knows nothing of cells, so the process natives and `call` share it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Starts argv[0] with the arguments argv (argv[0] is searched in PATH when
// it holds no "/"), in directory `dir` when it is not empty.  child_fds, when
// given, names for each standard stream (0, 1, 2) the descriptor the child
// gets in its place, or -1 to share ours.  Only the standard streams are
// handed down; signals start at their defaults with nothing blocked, except
// those the process was started with ignored.
// Answers 0 with *pid set, or the errno of the failure.  The exec failing in
// the child (no such program, not executable, not a program) is such a
// failure: posix_spawn hands its errno back, and no child is left to reap.
int spawn_process(const std::vector<std::string>& argv, const std::string& dir, const int* child_fds,
                  pid_t* pid);

// A child nobody will wait for: reaped later by reap_unwaited, so it does
// not linger as a zombie.
void add_unwaited(pid_t pid);
// Reaps those of them that have ended (never blocks).
void reap_unwaited();
