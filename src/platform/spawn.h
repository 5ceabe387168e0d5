// Starting child processes (posix_spawn) and reaping the ones nobody waits
// for; the shell words, exit codes and text line ends of what they run.
//
// Knows nothing of cells, so the process natives and `call` share it.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Starts argv[0] with the arguments argv (argv[0] is searched in PATH when
// it holds no "/"), in directory `dir` when it is not empty.  child_fds, when
// given, names for each standard stream (0, 1, 2) the descriptor the child
// gets in its place, or -1 to share ours.  Only the standard streams are
// handed down; signals start at their defaults with nothing blocked, except
// those the process was started with ignored.
// With `own_group` the child leads a process group of its own (its number
// is the child's), so it and everything it starts can be stopped together.
// Answers 0 with *pid set, or the errno of the failure.  The exec failing in
// the child (no such program, not executable, not a program) is such a
// failure: posix_spawn hands its errno back, and no child is left to reap.
int spawn_process(const std::vector<std::string>& argv, const std::string& dir, const int* child_fds,
                  pid_t* pid, bool own_group = false);

// A child nobody will wait for: reaped later by reap_unwaited, so it does
// not linger as a zombie.
void add_unwaited(pid_t pid);
// Reaps those of them that have ended (never blocks).
void reap_unwaited();

// Text-mode reading: CR LF and a lone CR become LF.  A CR that ends one read
// is held in *cr_pending, so a CR LF split across two reads gives one LF;
// `at_end` flushes a held CR.
void translate_line_ends(const uint8_t* in, size_t n, bool* cr_pending, bool at_end, std::string& out);

// Shell quoting for /shell with a block: the text reads back as one word.
std::string shell_quote(const std::string& text);

// Exit code of a wait status: the exit status, or 128 + the signal number
// for a child a signal ended (as shells report it).
int exit_code_of_status(int status);
