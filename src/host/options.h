// The command line and the edition record.
//
// `BootOptions` is the one process-wide record of what the command line
// asked for.  The process entry fills it before the interpreter starts;
// boot copies it into `system/options`, the security layer takes its
// initial policy from it, and the ports read its flags (no-window, CGI).
// Texts in the record point into argv, which lives as long as the process.
//
// `EditionRecord` is what makes one executable differ from another: each
// src/editions/<edition>.cpp defines `tovra_edition`, and everything else
// is the same core.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Cell;
struct Pos;
typedef Cell* (*NativeFn)(Cell* args, Pos* pos);

// ---- boot flags (system/options/boot-flags holds the whole word) -----------
enum BootFlag : uint32_t {
  BOOT_NOWINDOW = 0x1,        // standard streams, no prompt loop, quiet
  BOOT_TRACE = 0x4,           // trace from boot level 3
  BOOT_QUIET = 0x10,          // no banner
  BOOT_CGI = 0x20,            // import the CGI variables
  BOOT_HELP = 0x40,           // the start-up code shows the usage text
  BOOT_NOINSTALL = 0x80,
  BOOT_REINSTALL = 0x100,
  BOOT_UNINSTALL = 0x200,
  BOOT_NO_RESTART = 0x400,
  BOOT_STARTED = 0x800,       // component start blocks ran (graphical editions)
  BOOT_SECURE_GIVEN = 0x1000, // a security option was given: no default policy
  BOOT_FASTCGI = 0x2000,      // FastCGI responder mode; never set by the parser
  BOOT_NO_NETWORK = 0x4000,   // set by a packaged script's parameters
  BOOT_NOVIEWTOP = 0x8000,    // no desktop when no script is given
};

// Security levels, as the security policy numbers them; a higher number is
// stricter.  The file policy holds read, write and execute in three nibbles.
enum BootSecurityLevel : uint8_t {
  BOOT_LEVEL_ALLOW = 1,
  BOOT_LEVEL_ASK = 2,
  BOOT_LEVEL_THROW = 3,
  BOOT_LEVEL_QUIT = 4,
};
inline uint16_t boot_file_policy(uint8_t level) {
  return (uint16_t)(level | (level << 4) | (level << 8));
}

// The security policy as the command line leaves it; the security layer
// starts from this.  Without options every level is allow (the start-up
// code then applies the default policy unless BOOT_SECURE_GIVEN is set).
struct BootSecurity {
  uint8_t net = BOOT_LEVEL_ALLOW;
  uint8_t library = BOOT_LEVEL_ALLOW;
  uint8_t shell = BOOT_LEVEL_ALLOW;
  uint8_t registry = BOOT_LEVEL_ALLOW;
  uint8_t envr = BOOT_LEVEL_ALLOW;
  uint16_t file = 0x111;   // read bits 0-3, write 4-7, execute 8-11
};

struct BootOptions {
  uint32_t flags = 0;
  const char* program_path = nullptr;   // the executable, from /proc/self/exe
  int script_index = 0;                 // argv index of the script or a bare "--"; 0 = none
  const char* do_text = nullptr;
  const char* link_text = nullptr;
  const char* server_text = nullptr;
  const char* version_text = nullptr;
  // The whole command line, for the script arguments.
  int argc = 0;
  char** argv = nullptr;
  BootSecurity security;
};

extern BootOptions boot_options;

// ---- the edition record ----------------------------------------------------
// One row of a component table; a row whose `natives` is null ends it.
// The script is a value image (kernel/image.h: scanned when the
// interpreter was built), a CompressedBinary, or plain text when it starts
// with the product word.  `init` (may be null) answering false skips the component.
struct ComponentEntry {
  uint32_t script_size;
  uint32_t native_count;
  const uint8_t* script;
  const NativeFn* natives;
  bool (*init)();
};

enum EditionFlag : uint32_t {
  EDITION_GRAPHICAL = 0x1,     // windows, the desktop, file policy reset after boot
  EDITION_QUIET_PRESET = 0x2,  // quiet before the command line is read (only +q shows the banner)
  EDITION_BOOT_DOCS = 0x4,     // the core boot block keeps its documentation strings
  EDITION_PACKAGER = 0x8,      // reads the packager command line, carries a stub
  EDITION_STUB = 0x10,         // runs the script stored in its own executable
};

struct EditionRecord {
  const char* name;       // executable name, e.g. "tovra-command"
  const char* product;    // product word: "View", "Command", "Pro", "Encap"
  uint32_t flags;         // EditionFlag bits
  const ComponentEntry* components;
};

// Defined by the edition's own source in src/editions/.
extern const EditionRecord tovra_edition;

// ---- the command line ------------------------------------------------------
// Fills `opts` from argv (opts is reset first).  argv[0] is taken as the
// program path; the process entry replaces it with the real executable path.
void parse_command_line(int argc, char** argv, BootOptions* opts, const EditionRecord* edition);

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
