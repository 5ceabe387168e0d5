// Environment, process and browser natives: get-env, set-env, list-env,
// access-os, launch, run, browse, set-browser-path, do-browser,
// to-local-file, to-tovra-file.
//
// Child processes start with posix_spawn and an argument vector.  No shell
// ever sees script data: a target or argument is always exactly one argv
// element, whatever quotes or spaces it holds.
#include "boot_args.h"
#include "env.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "boot_consts.h"
#include "kernel/core.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "ports/port.h"
#include "ports/security.h"

// The process environment as NAME=value strings ending in a null pointer; list-env walks it
// directly.
extern char** environ;

namespace {

// Takes the bytes from the value's index to its tail as they are, so a zero byte stays inside the
// string; get-env and set-env test for one before handing names to C calls that would stop at it.
std::string text_of(const Cell* v) { return std::string((const char*)VAL_BIN(v), count_remaining_units(v)); }

// Builds into the shared result cell, so the caller must return it before any further evaluation
// overwrites it; the type argument lets to-tovra-file answer a file instead of a string.
Cell* new_string(const std::string& s, uint8_t type = T_STRING) {
  set_series(RESULT_CELL, type, make_string(s.data(), (uint32_t)s.size()));
  return RESULT_CELL;
}

// The reason text is made first and held on the save stack so it stays alive while the error value
// is built from it.
[[noreturn]] void raise_call_fail(const std::string& reason) {
  Cell text;
  init_string_value(&text, reason.data(), (uint32_t)reason.size());
  SaveMark mark;
  save_value(&text);
  raise_error_arg(ERR_CALL_FAIL, &text);
}

// Raises call-fail with the reason text on failure, so callers such as launch and browse go no
// further when no process started.
void start_process(const std::vector<std::string>& argv) {
  std::string reason;
  if (!spawn_detached(argv, &reason)) raise_call_fail(reason);
}

// The argument vector of a browser command for a target: the target goes
// where the command says "%1" (or "%s", as $BROWSER writes it), else last.
std::vector<std::string> browser_argv(const std::string& cmd, const std::string& target) {
  // The program word (element 0) is never searched, and only the first mark found in an element is
  // replaced: "ff --new %s" with target "a.html" gives {"ff", "--new", "a.html"}.
  std::vector<std::string> argv = split_command(cmd);
  bool placed = false;
  for (size_t i = 1; i < argv.size(); i++) {
    for (const char* mark : {"%1", "%s"}) {
      size_t at = argv[i].find(mark);
      if (at != std::string::npos) {
        argv[i].replace(at, 2, target);
        placed = true;
        break;
      }
    }
  }
  // No mark anywhere: "xdg-open" with target "a.html" gives {"xdg-open", "a.html"}.
  if (!placed) argv.push_back(target);
  return argv;
}

// The browser command set by set-browser-path (a string), or unset.
Cell* browser_command_cell() { return root_cell(RC_BROWSER_COMMAND); }

}  // namespace

// Quotes switch quoting on and off and are dropped, and `any` lets a bare "" still make an empty
// word: `a "b c" ""` splits into {"a", "b c", ""}. There is no escape for a quote inside a word.
std::vector<std::string> split_command(const std::string& cmd) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : cmd) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) words.push_back(cur);
  return words;
}

// %NAME% references replaced by the variables' values; an unknown or empty
// name stays as it was written.
std::string expand_env_refs(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    // With HOME set to /h, "%HOME%/x" becomes "/h/x"; a '%' with no closing partner ends the scan,
    // and the rest is copied as written.
    size_t start = s.find('%', i);
    if (start == std::string::npos) break;
    size_t end = s.find('%', start + 1);
    if (end == std::string::npos) break;
    out.append(s, i, start - i);
    std::string name = s.substr(start + 1, end - start - 1);
    const char* value = name.empty() ? nullptr : getenv(name.c_str());
    if (value) {
      out += value;
      i = end + 1;
    } else {
      // The unknown reference is copied without its closing '%': for "a%B%C%" with B unset, the
      // output so far is "a%B" and the scan goes on from the second '%'.
      out.append(s, start, end - start);
      i = end;   // the closing "%" may open the next reference
    }
  }
  // Copies whatever follows the last reference handled, including any unmatched '%'.
  out.append(s, i, std::string::npos);
  return out;
}

std::string resolved_local_file(const Cell* file) {
  std::string text = text_of(file);
  // Any relative or empty file is prefixed with system/script/path when that field is a file, then
  // turned into a local path.
  if (text.empty() || text[0] != '/') {
    Cell* script = get_system_object_field(SYS_SCRIPT);
    Cell* dir = script->type == T_OBJECT ? CTX_VALUE(VAL_CTX(script), SYS_SCRIPT_PATH) : nullptr;
    if (dir && dir->type == T_FILE) text = text_of(dir) + text;
  }
  return file_to_local_path((const uint8_t*)text.data(), text.size(), file);
}

std::string script_directory_local() {
  Cell* script = get_system_object_field(SYS_SCRIPT);
  // Answers an empty string when there is no script object or its path is not a non-empty file.
  if (script->type != T_OBJECT) return "";
  Cell* path = CTX_VALUE(VAL_CTX(script), SYS_SCRIPT_PATH);
  if (path->type != T_FILE || count_remaining_units(path) == 0) return "";
  return file_to_local_path(VAL_BIN(path), count_remaining_units(path), path);
}

bool spawn_detached(const std::vector<std::string>& argv, std::string* reason) {
  // Earlier children are reaped before each spawn, and the new one is recorded so it is reaped
  // later; nothing here waits for it.
  reap_unwaited();
  pid_t pid;
  int rc = spawn_process(argv, script_directory_local(), nullptr, &pid);
  if (rc != 0) {
    *reason = argv[0] + ": " + strerror(rc);
    return false;
  }
  add_unwaited(pid);
  return true;
}

// ---- environment ----------------------------------------------------------------

Cell* N_get_env(Cell* args, Pos*) {
  check_security(SEC_ACT_ENVR, SEC_ENVR, &args[ARG_get_env::var]);
  std::string name = text_of(&args[ARG_get_env::var]);
  // A name holding '%' is read as a template and always answers a string, even when no reference
  // expanded.
  if (name.find('%') != std::string::npos) return new_string(expand_env_refs(name));
  // A zero byte would cut the name short in getenv, so such a name answers none.
  if (name.find('\0') != std::string::npos) return NONE_CELL;
  const char* v = getenv(name.c_str());
  return v ? new_string(v) : NONE_CELL;
}

Cell* N_set_env(Cell* args, Pos*) {
  check_security(SEC_ACT_ENVR, SEC_ENVR, &args[ARG_set_env::var]);
  std::string name = text_of(&args[ARG_set_env::var]);
  // An empty name, or one holding '=' or a zero byte, cannot name a variable and is refused before
  // any C call.
  if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos)
    raise_error_arg(ERR_INVALID_ARG, &args[ARG_set_env::var]);
  // none or an empty value removes the variable instead of setting it empty.
  bool remove = args[ARG_set_env::value].type == T_NONE || count_remaining_units(&args[ARG_set_env::value]) == 0;
  int rc;
  if (remove) {
    rc = unsetenv(name.c_str());
  } else {
    std::string value = text_of(&args[ARG_set_env::value]);
    if (value.find('\0') != std::string::npos) raise_error_arg(ERR_INVALID_ARG, &args[ARG_set_env::value]);
    rc = setenv(name.c_str(), value.c_str(), 1);
  }
  if (rc != 0) raise_error_arg(ERR_INVALID_ARG, &args[ARG_set_env::var]);
  return UNSET_CELL;
}

Cell* N_list_env(Cell*, Pos*) {
  check_security(SEC_ACT_ENVR, SEC_ENVR, nullptr);
  SaveMark mark;
  SerH out = make_block(nullptr, 64);
  save_series(out);
  // The result alternates name and value strings, each name carrying the new-line flag; an entry
  // with no '=' adds a single string.
  for (char** e = environ; e && *e; e++) {
    const char* entry = *e;
    const char* eq = strchr(entry, '=');
    Cell s;
    if (eq) {
      init_string_value(&s, entry, (uint32_t)(eq - entry));
      s.lflags |= LF_NEWLINE;
      *append_value(out) = s;
      init_string_value(&s, eq + 1, (uint32_t)strlen(eq + 1));
    } else {
      init_string_value(&s, entry, (uint32_t)strlen(entry));
    }
    *append_value(out) = s;
  }
  set_series(RESULT_CELL, T_BLOCK, out);
  return RESULT_CELL;
}

Cell* N_access_os(Cell* args, Pos*) {
  // After the security check every field answers none.
  check_security(SEC_ACT_ENVR, SEC_ENVR, &args[ARG_access_os::field]);
  return NONE_CELL;
}

// ---- processes ------------------------------------------------------------------

Cell* N_launch(Cell* args, Pos*) {
  Cell* value = &args[ARG_launch::value];
  bool reboot = ref_on(args, ARG_launch::reboot), uninstall = ref_on(args, ARG_launch::uninstall), link = ref_on(args, ARG_launch::link), quit = ref_on(args, ARG_launch::quit),
       secure_cmd = ref_on(args, ARG_launch::secure_cmd), as_is = ref_on(args, ARG_launch::as_is), install = ref_on(args, ARG_launch::install);
  check_security(SEC_ACT_SHELL, SEC_SHELL, value);

  std::vector<std::string> argv;
  // With /reboot the file name is swapped for "tovx" in the same directory: "/opt/bin/tov" becomes
  // "/opt/bin/tovx", and a path with no '/' becomes just "tovx".
  std::string program = boot_options.program_path ? boot_options.program_path : "";
  if (program.empty()) raise_call_fail("no program path");
  if (reboot) {
    size_t slash = program.rfind('/');
    program = program.substr(0, slash == std::string::npos ? 0 : slash + 1) + "tovx";
  }
  argv.push_back(program);
  if (uninstall) argv.push_back("-u");
  if (install) argv.push_back("+i");
  if (secure_cmd) argv.push_back("--secure-cmd");
  if (link) {
    argv.push_back("--link");
    argv.push_back(text_of(&args[ARG_launch::url]));
  }
  // The value is passed as one argv element; /as-is, or a value starting with a quote, raises
  // feature-not-available instead.
  if (count_remaining_units(value) > 0) {
    if (as_is || *VAL_BIN(value) == '"') raise_error(ERR_FEATURE_NA);
    argv.push_back(text_of(value));
  }
  start_process(argv);
  // start_process raises when the spawn fails, so /quit only ends the interpreter after a child
  // was started.
  if (quit) do_quit(0);
  return UNSET_CELL;
}

Cell* N_run(Cell* args, Pos*) {
  check_security(SEC_ACT_SHELL, SEC_SHELL, &args[ARG_run::file]);
  std::string reason;
  // run reports failure as false rather than raising; the reason text is discarded.
  return result_logic(spawn_detached({"xdg-open", text_of(&args[ARG_run::file])}, &reason));
}

Cell* N_browse(Cell* args, Pos*) {
  Cell* value = &args[ARG_browse::value];
  std::string target = value->type == T_FILE ? resolved_local_file(value) : text_of(value);
  // A target that starts with "-" would reach the browser as an option: a
  // file is named by a path that cannot, any other target is refused.
  if (value->type == T_FILE && !target.empty() && target[0] != '/') target = "./" + target;
  if (!target.empty() && target[0] == '-') raise_error_arg(ERR_INVALID_ARG, value);
  Cell* cmd = browser_command_cell();
  std::string command;
  if (cmd->type == T_STRING) {
    command = text_of(cmd);
  } else {
    const char* env = getenv("BROWSER");
    // $BROWSER may list several commands separated by ":"; the first is used.
    command = env && *env ? std::string(env).substr(0, std::string(env).find(':')) : "xdg-open";
  }
  std::vector<std::string> argv = browser_argv(command, target);
  // Fewer than two elements means the command split into no words, leaving only the target.
  if (argv.size() < 2) raise_call_fail("no browser command");
  // Starting the browser runs a program, as launch and run do.
  {
    std::string shown;
    // The security check sees the whole argv joined by spaces, so a policy judges the full
    // command, not just the target.
    for (const std::string& a : argv) shown += (shown.empty() ? "" : " ") + a;
    SaveMark mark;
    Cell text;
    init_string_value(&text, shown.data(), (uint32_t)shown.size());
    save_value(&text);
    check_security(SEC_ACT_SHELL, SEC_SHELL, &text);
  }
  start_process(argv);
  return UNSET_CELL;
}

Cell* N_set_browser_path(Cell* args, Pos*) {
  // The command is run by every later browse: choosing it is running it.
  check_security(SEC_ACT_SHELL, SEC_SHELL, &args[ARG_set_browser_path::path]);
  // The previous command is answered as a file in tovra form, or none when no string command was
  // set.
  Cell* cmd = browser_command_cell();
  Cell previous;
  set_none(&previous);
  if (cmd->type == T_STRING) {
    std::string f = local_to_file_path(VAL_BIN(cmd), count_remaining_units(cmd));
    set_series(&previous, T_FILE, make_string(f.data(), (uint32_t)f.size()));
  }
  SaveMark mark;
  // Held while the new command string is made, which may allocate.
  save_value(&previous);
  Cell* path = &args[ARG_set_browser_path::path];
  std::string next;
  if (path->type == T_FILE && count_remaining_units(path) > 0) next = resolved_local_file(path);
  else if (path->type == T_STRING) next = text_of(path);
  // An empty file, an empty string or any other type clears the command to unset, and browse falls
  // back to $BROWSER.
  if (next.empty()) set_unset(cmd);
  else set_series(cmd, T_STRING, make_string(next.data(), (uint32_t)next.size()));
  *RESULT_CELL = previous;
  return RESULT_CELL;
}

// Takes no action and always answers none.
Cell* N_do_browser(Cell*, Pos*) { return NONE_CELL; }

// ---- path forms -----------------------------------------------------------------

Cell* N_to_local_file(Cell* args, Pos*) {
  // Converts the file from its index to its tail into a local path string.
  return new_string(file_to_local_path(VAL_BIN(&args[ARG_to_local_file::path]), count_remaining_units(&args[ARG_to_local_file::path]), &args[ARG_to_local_file::path]));
}

Cell* N_to_tovra_file(Cell* args, Pos*) {
  // The reverse conversion, answered as a file value.
  return new_string(local_to_file_path(VAL_BIN(&args[ARG_to_tovra_file::path]), count_remaining_units(&args[ARG_to_tovra_file::path])), T_FILE);
}
