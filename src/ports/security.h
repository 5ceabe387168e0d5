// The security policy: levels per category, the file policy with its
// per-path rules, the gate every guarded operation passes (check_security),
// the requester and the `secure` dialect.
//
// Levels: 1 allow, 2 ask, 3 throw, 4 quit; a higher number is stricter.  A
// file policy holds three 4-bit levels: read in bits 0-3, write in bits 4-7,
// execute in bits 8-11 (0 in a nibble means "not given" while a `secure`
// block is read, never in a stored policy).
//
// File checks and path rules compare resolved real paths: the target is
// made absolute, cleaned of "." and "..", and every symbolic link on the
// way (a dangling last one too) is followed, so neither `..` nor a link can
// lead a path out of the rule it seems to be under.  Deleting or renaming
// a link acts on the link, not on what it names: there the last name is
// not followed.  Matching is case-sensitive, like the file system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/core.h"

enum SecurityLevel : uint8_t { SEC_ALLOW = 1, SEC_ASK = 2, SEC_THROW = 3, SEC_QUIT = 4 };

// Security categories and request actions (the policy's fields and the
// request texts, in order).
enum SecurityCategory { SEC_FILE = 0, SEC_LIBRARY, SEC_SHELL, SEC_REGISTRY, SEC_ENVR, SEC_NET };
enum SecurityAction { SEC_ACT_READ = 0, SEC_ACT_WRITE = 1, SEC_ACT_SHELL = 6, SEC_ACT_ENVR = 9 };
// Returns when the policy allows the operation; otherwise raises or quits.
void check_security(int action, int category, const Cell* target);

enum : int {
  SECURITY_ACT_DELETE = 2, SECURITY_ACT_RENAME = 3, SECURITY_ACT_MAKE_DIR = 4, SECURITY_ACT_LOWER = 5,
  SECURITY_ACT_REGISTRY = 7, SECURITY_ACT_LINK = 8,
};

struct SecurityPathRule {
  std::string path;   // as shown: absolute and cleaned, no trailing "/" (except the root)
  std::string real;   // the same with symbolic links resolved: what matching uses
  uint16_t policy;
};

struct SecurityPolicy {
  uint8_t level[6];   // by SecurityCategory (the SEC_FILE entry is unused)
  uint16_t file;
  std::vector<SecurityPathRule> paths;
};

// The process-wide policy (taken from the command line at first use).
SecurityPolicy& security_policy();
// Reloads the policy from boot_options.security (start-up and tests).
void reset_security_policy();
// Every level allow, file 0x111, no path rules.
void allow_all_security();
// After the component blocks of the graphical editions: BOOT_STARTED, and
// the file policy back to allow unless a security option was given.
void reset_file_security_rules();

// Absolute (against the current directory), cleaned, links resolved.
std::string security_real_path(const std::string& path);
// The file policy of a resolved path: the last rule that is a prefix of it
// ending at a "/" (or the root rule) wins; else the default.
uint16_t lookup_path_policy(const std::string& real, uint16_t dflt, const std::vector<SecurityPathRule>& rules);

// The path checked for an operation on a directory entry itself rather
// than on what a link there names (deleting it, renaming it away): the
// directory holding it resolved, its last name as it stands.
std::string security_entry_path(const std::string& path);

// File checks on a local path (the file layer's own form).  A check of an
// entry looks at security_entry_path.  A rename checks its source as an
// entry and its target as a write.
void check_file_security(int action, const std::string& path);
void check_entry_security(int action, const std::string& path);
void check_rename_security(const std::string& from, const std::string& to);

// The requester: answers true for Yes and Allow all (which first allows
// everything), false for No; Quit, or no way to ask, ends the interpreter.
bool ask_security_permission(const char* text);

Cell* N_secure(Cell* args, Pos* pos);
