// Environment, process and browser natives: what other modules may share.
//
// check_security is the security layer's (ports/security.cpp); the path
// form conversions are the file layer's (platform/fs.cpp).
#pragma once
#include <string>
#include <vector>

#include "eval.h"

// Security categories and request actions (the policy's fields and the
// request texts of the security layer).
enum SecurityCategory { SEC_FILE = 0, SEC_LIBRARY, SEC_SHELL, SEC_REGISTRY, SEC_ENVR, SEC_NET };
enum SecurityAction { SEC_ACT_READ = 0, SEC_ACT_WRITE = 1, SEC_ACT_SHELL = 6, SEC_ACT_ENVR = 9 };
// Returns when the policy allows the operation; otherwise raises or quits.
void check_security(int action, int category, const Cell* target);

// The language's file form <-> the local form.  On Linux the two agree
// except that "//" cannot start a local path (raises 515 invalid-path) and a
// NUL byte cannot be part of one.
std::string file_to_local_path(const uint8_t* text, size_t len, const Cell* value);
std::string local_to_file_path(const uint8_t* text, size_t len);

// The local form of system/script/path, or "" when there is none.
std::string script_directory_local();
// A file value resolved against the current script directory, in local form.
std::string resolved_local_file(const Cell* file);

// Starts a program with an argument vector (argv[0] is the program; it is
// searched in PATH when it holds no "/"), sharing the standard streams, in
// the current script directory, without waiting for it.  Answers false with
// *reason set when the process could not be started.
bool spawn_detached(const std::vector<std::string>& argv, std::string* reason);
