// The command line: options, the script and its arguments, the security
// levels that options set, and the CGI variables.
//
// Parsing only records; nothing here touches the interpreter, so the whole
// command line is settled before the kernel starts and can be tested alone.
#include "host/options.h"

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

bool starts_with_nocase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// Sets only the net and file levels, the file one through boot_file_policy; library and shell keep
// what they had, unlike secure_level_from_word.
void set_levels(BootSecurity* sec, uint8_t net, uint8_t file) {
  sec->net = net;
  sec->file = boot_file_policy(file);
}

// An option that takes a value: the next argument, or null (and the option
// ignored) when there is none.
const char* option_value(int argc, char** argv, int* i) {
  // Advancing *i makes the caller's loop step over the value, so "--do x" never reads "x" as a
  // script.
  if (*i + 1 >= argc) return nullptr;
  return argv[++*i];
}

}  // namespace

// The level is BOOT_LEVEL_ALLOW plus the word's place in the list, so "throw" gives
// BOOT_LEVEL_ALLOW + 2. The word is matched ignoring case, and the level goes to net, library and
// shell, and through boot_file_policy to file. An unknown word leaves sec untouched and answers
// false.
bool secure_level_from_word(const char* text, BootSecurity* sec) {
  static const char* const words[] = {"allow", "ask", "throw", "quit"};
  for (int n = 0; n < 4; n++) {
    if (strcasecmp(text, words[n]) == 0) {
      uint8_t level = (uint8_t)(BOOT_LEVEL_ALLOW + n);
      sec->net = sec->library = sec->shell = level;
      sec->file = boot_file_policy(level);
      return true;
    }
  }
  return false;
}

// Options are read from left to right, and later ones can undo earlier ones. Parsing stops at the
// first plain argument, which becomes the script, or at "--script" with a value. What follows is
// left to set_script_args as the script's arguments. An unknown option only sets BOOT_HELP, and
// reading goes on.
void parse_command_line(int argc, char** argv, BootOptions* opts, const EditionRecord* edition) {
  *opts = BootOptions{};
  opts->argc = argc;
  opts->argv = argv;
  if (argc > 0) opts->program_path = argv[0];
  if (edition && (edition->flags & EDITION_QUIET_PRESET)) opts->flags |= BOOT_QUIET;

  // After -l, security levels from -s and --secure are ignored.
  bool levels_locked = false;

  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];

    // Long option names are compared ignoring case.
    if (arg[0] == '-' && arg[1] == '-') {
      const char* name = arg + 2;
      if (*name == '\0') {
        // A bare "--": no script; what follows are its arguments, though
        // options among them are still read.
        opts->script_index = i;
      } else if (*name == '\r') {
        // Left over from a command line split on CR LF.
      } else if (!strcasecmp(name, "nowindow")) {
        opts->flags |= BOOT_NOWINDOW;
      } else if (!strcasecmp(name, "secure")) {
        const char* level = option_value(argc, argv, &i);
        // Only a level that is actually applied counts as a security option.
        // A bad level (or one ignored after -l) must not also switch off the
        // default policy, which would leave every level at allow.
        if (level && !levels_locked) {
          if (secure_level_from_word(level, &opts->security))
            opts->flags |= BOOT_SECURE_GIVEN;
          else
            opts->flags |= BOOT_HELP;
        }
      } else if (!strcasecmp(name, "secure-cmd")) {
        opts->security.library = BOOT_LEVEL_ASK;
        opts->security.shell = BOOT_LEVEL_ASK;
      } else if (!strcasecmp(name, "quiet")) {
        opts->flags |= BOOT_QUIET;
      } else if (!strcasecmp(name, "cgi")) {
        opts->flags |= BOOT_CGI | BOOT_QUIET | BOOT_NOWINDOW;
      } else if (!strcasecmp(name, "script")) {
        // With no argument after it, "--script" is ignored and the reading goes on.
        if (i + 1 < argc) {
          opts->script_index = i + 1;
          return;
        }
      } else if (!strcasecmp(name, "trace")) {
        opts->flags |= BOOT_TRACE;
      } else if (!strcasecmp(name, "do")) {
        if (const char* v = option_value(argc, argv, &i)) opts->do_text = v;
      } else if (!strcasecmp(name, "link")) {
        if (const char* v = option_value(argc, argv, &i)) opts->link_text = v;
      } else if (!strcasecmp(name, "server")) {
        if (const char* v = option_value(argc, argv, &i)) opts->server_text = v;
      } else if (!strcasecmp(name, "version")) {
        if (const char* v = option_value(argc, argv, &i)) opts->version_text = v;
      } else if (!strcasecmp(name, "noinstall") || !strcasecmp(name, "no-install")) {
        opts->flags |= BOOT_NOINSTALL;
      } else if (!strcasecmp(name, "reinstall")) {
        opts->flags |= BOOT_REINSTALL;
      } else if (!strcasecmp(name, "uninstall")) {
        opts->flags |= BOOT_UNINSTALL;
      } else if (!strcasecmp(name, "no-restart")) {
        opts->flags |= BOOT_NO_RESTART;
      } else if (!strcasecmp(name, "noviewtop")) {
        opts->flags |= BOOT_NOVIEWTOP;
      } else {
        opts->flags |= BOOT_HELP;
      }
    } else if (arg[0] == '-') {
      // Each letter of a cluster is applied in turn, so order inside it counts. "-sl" applies -s
      // and then locks the levels, while in "-ls" the s is ignored.
      for (const char* p = arg + 1; *p; p++) {
        switch (*p) {
          case 'c': opts->flags |= BOOT_CGI | BOOT_QUIET | BOOT_NOWINDOW; break;
          case 'i': opts->flags |= BOOT_NOINSTALL; break;
          case 'l': levels_locked = true; break;
          case 'q': opts->flags |= BOOT_QUIET; break;
          case 's':
            if (!levels_locked) {
              opts->flags |= BOOT_SECURE_GIVEN;
              set_levels(&opts->security, BOOT_LEVEL_ALLOW, BOOT_LEVEL_ALLOW);
            }
            break;
          case 't': opts->flags |= BOOT_TRACE; break;
          case 'u': opts->flags |= BOOT_UNINSTALL; break;
          case 'v': opts->flags |= BOOT_NOVIEWTOP; break;
          case 'w': opts->flags |= BOOT_NOWINDOW; break;
          case '\r': break;
          default: opts->flags |= BOOT_HELP; break;
        }
      }
    } else if (arg[0] == '+') {
      // Only the character after '+' is looked at, so "+qs" only clears quiet. An unknown letter
      // is ignored rather than asking for help.
      switch (arg[1]) {
        case 'i': opts->flags |= BOOT_REINSTALL; break;
        // This also clears a quiet preset by the edition or set by an earlier -c. "-c +q" ends not
        // quiet, while "+q -c" ends quiet.
        case 'q': opts->flags &= ~(uint32_t)BOOT_QUIET; break;
        case 's':
          opts->flags |= BOOT_SECURE_GIVEN;
          set_levels(&opts->security, BOOT_LEVEL_ASK, BOOT_LEVEL_ASK);
          break;
        default: break;
      }
    } else if (opts->script_index == 0) {
      opts->script_index = i;
      return;
    }
    // Otherwise a plain argument after a bare "--": a script argument.
  }
}

// The script index is fixed at 1, so every argument goes to the packaged program. Only the letters
// c, w and q in dash arguments set flags; other letters are ignored, and no help is asked for. An
// exact "--" is skipped.
void parse_packager_command_line(int argc, char** argv, BootOptions* opts) {
  // Flags start empty (no quiet preset); net and files are allow, as the
  // record starts.
  *opts = BootOptions{};
  opts->argc = argc;
  opts->argv = argv;
  if (argc > 0) opts->program_path = argv[0];
  opts->script_index = 1;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg[0] != '-' || strcmp(arg, "--") == 0) continue;
    for (const char* p = arg + 1; *p; p++) {
      if (*p == 'c') opts->flags |= BOOT_CGI | BOOT_QUIET | BOOT_NOWINDOW;
      else if (*p == 'w') opts->flags |= BOOT_QUIET | BOOT_NOWINDOW;
      else if (*p == 'q') opts->flags |= BOOT_QUIET;   // -q: no start-up banner either
    }
  }
}

// Every argument from script_index to the end becomes a script argument, joined by single spaces.
// For argv {"prog", "a", "b"} with index 1 this gives args a, b and joined "a b". The index is
// reset to 0, so no script is named.
void set_packager_args(BootOptions* opts, ScriptArgs* out) {
  out->args.clear();
  out->joined.clear();
  int i = opts->script_index;
  opts->script_index = 0;
  if (i <= 0) return;
  for (; i < opts->argc; i++) {
    if (!out->args.empty()) out->joined += ' ';
    out->joined += opts->argv[i];
    out->args.push_back(opts->argv[i]);
  }
}

// When the index names a bare "--" there is no script (the index goes to 0), and the arguments are
// what follows it. Otherwise the script is kept and one "--" right after it is skipped. For "prog
// x.r -- a b" the index stays 1 and joined is "a b". An index out of range is zeroed and gives no
// arguments.
void set_script_args(BootOptions* opts, ScriptArgs* out) {
  out->args.clear();
  out->joined.clear();
  int i = opts->script_index;
  if (i <= 0 || i >= opts->argc) {
    opts->script_index = 0;
    return;
  }
  if (strcmp(opts->argv[i], "--") == 0) opts->script_index = 0;
  i++;
  if (i < opts->argc && strcmp(opts->argv[i], "--") == 0) i++;
  for (; i < opts->argc; i++) {
    if (!out->args.empty()) out->joined += ' ';
    out->joined += opts->argv[i];
    out->args.push_back(opts->argv[i]);
  }
}

// A reference with no script, or with a bare "--", keeps ScriptRef's defaults. A leading '%' marks
// a file name and is dropped from the text.
ScriptRef script_reference(const BootOptions& opts) {
  ScriptRef ref;
  int i = opts.script_index;
  if (i <= 0 || i >= opts.argc) return ref;
  const char* arg = opts.argv[i];
  if (strcmp(arg, "--") == 0) return ref;
  if (starts_with_nocase(arg, "http:") || starts_with_nocase(arg, "ftp:")) {
    ref.kind = SCRIPT_URL;
    ref.text = arg;
  } else if (arg[0] == '%') {
    ref.kind = SCRIPT_FILE;
    ref.text = arg + 1;
  } else {
    ref.kind = SCRIPT_LOCAL;
    ref.text = arg;
  }
  return ref;
}

// readlink does not end the name with a NUL, so one byte is kept back for it. The answer points
// into one static buffer shared by every call. When the link cannot be read, argv0 is returned as
// given, null included.
const char* find_program_path(const char* argv0) {
  static char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return argv0;
  path[n] = '\0';
  return path;
}

// ---- CGI -------------------------------------------------------------------

const CgiVariable cgi_variables[CGI_VARIABLE_COUNT] = {
  {"server-software", "SERVER_SOFTWARE"},
  {"server-name", "SERVER_NAME"},
  {"gateway-interface", "GATEWAY_INTERFACE"},
  {"server-protocol", "SERVER_PROTOCOL"},
  {"server-port", "SERVER_PORT"},
  {"request-method", "REQUEST_METHOD"},
  {"path-info", "PATH_INFO"},
  {"path-translated", "PATH_TRANSLATED"},
  {"script-name", "SCRIPT_NAME"},
  {"query-string", "QUERY_STRING"},
  {"remote-host", "REMOTE_HOST"},
  {"remote-addr", "REMOTE_ADDR"},
  {"auth-type", "AUTH_TYPE"},
  {"remote-user", "REMOTE_USER"},
  {"remote-ident", "REMOTE_IDENT"},
  {"Content-Type", "CONTENT_TYPE"},
  {"content-length", "CONTENT_LENGTH"},
};

// The split is at the first '=', so a value may itself hold '='. An entry without '=' becomes a
// name with an empty value.
void split_env_pair(const char* entry, std::string* name, std::string* value) {
  const char* eq = strchr(entry, '=');
  if (!eq) {
    name->assign(entry);
    value->clear();
    return;
  }
  name->assign(entry, (size_t)(eq - entry));
  value->assign(eq + 1);
}

// The '=' must follow the name at once, so looking for "SERVER_NAME" does not match
// "SERVER_NAMES=x". The first match wins, and the answer points into the environment itself.
static const char* find_env(char** envp, const char* name) {
  size_t n = strlen(name);
  for (char** e = envp; *e; e++)
    if (strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
  return nullptr;
}

// Each value points into envp and is null when the variable is absent. Every HTTP_ entry is also
// kept whole in other_headers, with its prefix left in the name, and an empty value is marked as
// having none.
void import_cgi_environment(CgiEnvironment* out, char** envp) {
  if (!envp) envp = environ;
  for (int i = 0; i < CGI_VARIABLE_COUNT; i++) out->values[i] = find_env(envp, cgi_variables[i].env);
  out->other_headers.clear();
  for (char** e = envp; *e; e++) {
    if (strncmp(*e, "HTTP_", 5) != 0) continue;
    CgiHeader h;
    split_env_pair(*e, &h.name, &h.value);
    h.has_value = !h.value.empty();
    out->other_headers.push_back(std::move(h));
  }
}
