// Environment, process and browser natives: what other modules may share.
#pragma once
#include <string>
#include <vector>

#include "kernel/core.h"

// The local form of system/script/path, or "" when there is none.
std::string script_directory_local();
// A file value resolved against the current script directory, in local form.
std::string resolved_local_file(const Cell* file);

// A command line split into words at blanks outside double quotes, which
// group what they hold (one word, the quotes dropped).
std::vector<std::string> split_command(const std::string& cmd);

// %NAME% references replaced by the variables' values; an unknown or empty
// name stays as it was written.
std::string expand_env_refs(const std::string& s);

// Starts a program with an argument vector (argv[0] is the program; it is
// searched in PATH when it holds no "/"), sharing the standard streams, in
// the current script directory, without waiting for it.  Answers false with
// *reason set when the process could not be started.
bool spawn_detached(const std::vector<std::string>& argv, std::string* reason);
