// The command line: reading it into the process record (platform/process.h),
// the script and its arguments, and the CGI variables.
//
// The process entry calls parse_command_line before the interpreter starts;
// start-up then copies the record into `system/options`.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

// ---- the command line ------------------------------------------------------
// Fills `opts` from argv (opts is reset first).  argv[0] is taken as the
// program path; the process entry replaces it with the real executable path.
void parse_command_line(int argc, char** argv, BootOptions* opts, const EditionRecord* edition);

// The packagers' and the stubs' command line, in place of the above: no
// option is consumed and only the letters c, w and q after "-" count; the
// script index is 1, so every argument reaches the packaging script (or
// the packaged one) through set_packager_args.
void parse_packager_command_line(int argc, char** argv, BootOptions* opts);

// True when `text` is allow, ask, throw or quit (any case); then net,
// library, shell and the three file levels take that level.
bool secure_level_from_word(const char* text, BootSecurity* security);

// The script's arguments: everything after the script (or after a bare
// "--"), without a "--" right there.  A bare "--" in place of the script
// means no script, so script_index becomes 0.
struct ScriptArgs {
  std::vector<const char*> args;   // empty: system/options/args is none
  std::string joined;              // system/script/args: args joined by single spaces
};
void set_script_args(BootOptions* opts, ScriptArgs* out);
// The packagers' and stubs' form: every argument from the script index on
// (argv[1] on), the index then reset to 0 (no script to run).
void set_packager_args(BootOptions* opts, ScriptArgs* out);

// How the script argument is to be read into `system/options/script`.
enum ScriptKind {
  SCRIPT_NONE,    // no script
  SCRIPT_URL,     // starts with "http:" or "ftp:": scan `text` as a URL
  SCRIPT_FILE,    // started with "%": `text` (after the "%") is in the language's file form
  SCRIPT_LOCAL,   // `text` is a local path, converted to file form before scanning
};
struct ScriptRef {
  ScriptKind kind = SCRIPT_NONE;
  const char* text = nullptr;
};
ScriptRef script_reference(const BootOptions& opts);

// Absolute path of the running executable (argv0 when /proc cannot say).
const char* find_program_path(const char* argv0);

// ---- CGI variables ---------------------------------------------------------
// The fields of system/options/cgi, in order, with the variables that fill them.
struct CgiVariable {
  const char* field;
  const char* env;
};
constexpr int CGI_VARIABLE_COUNT = 17;
extern const CgiVariable cgi_variables[CGI_VARIABLE_COUNT];

struct CgiHeader {
  std::string name;    // with its "HTTP_" prefix
  std::string value;
  bool has_value;      // false: the variable was empty, so the value is none
};
struct CgiEnvironment {
  const char* values[CGI_VARIABLE_COUNT];   // null: unset, so the field is none
  std::vector<CgiHeader> other_headers;     // every HTTP_ variable, in environment order
};
// Reads the CGI variables from `envp` (the process environment when null).
void import_cgi_environment(CgiEnvironment* out, char** envp = nullptr);

// "NAME=value" -> name and value; an entry without "=" has an empty value.
void split_env_pair(const char* entry, std::string* name, std::string* value);
