// The process record: what the command line asked for, and which edition
// this executable is.
//
// `BootOptions` is the one process-wide record of what the command line
// asked for.  The process entry fills it (host/options.h) before the
// interpreter starts; start-up copies it into `system/options`, the security
// layer takes its initial policy from it, and the ports read its flags
// (no-window, CGI).  Texts in the record point into argv, which lives as
// long as the process.
//
// `EditionRecord` is what makes one executable differ from another: the
// build writes each one's `tovra_edition` from its row of the editions table
// (src/editions/editions.cmake), and everything else
// is the same code.  Both are plain data, so every layer may read them;
// they sit at the bottom so that reading them never means including a
// layer above.
#pragma once
#include <cstdint>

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

struct Subsystem;

// ---- the edition record ----------------------------------------------------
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
  // The subsystems the edition carries, in start-up order, ending at null
  // (ports/subsystem.h).
  const Subsystem* const* subsystems;
};

// Defined by the executable's record, written from the editions table.
extern const EditionRecord tovra_edition;

