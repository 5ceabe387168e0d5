// The security policy, the gate of guarded operations, the requester and
// the `secure` native.  See security.h.
#include "ports/security.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "boot_args.h"
#include "boot_consts.h"
#include "kernel/core.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "ports/port.h"

namespace {

// The policy in force; `loaded` stays false until reset_security_policy fills it from the boot
// options, which security_policy() does on first use.
SecurityPolicy current;
bool loaded = false;

// Texts of the core boot block, with the same words for the time before it
// is loaded (unit tests, early start-up).
const char* text_of_boot(int n, const char* fallback) {
  // A missing or empty boot text falls back to the compiled-in words.
  const char* t = boot_text(n);
  return t && *t ? t : fallback;
}
const char* violation_text() { return text_of_boot(BT_SECURE_TOVRA_SECURITY_VIOLATION, BT_SECURE_TOVRA_SECURITY_VIOLATION_TEXT); }

// Indexed by action number 0 to 9; enforce_level adds the same index to
// BT_SECOPTS_OPEN_A_PORT_FOR_READ_ONLY, so this order must match the order of those boot texts.
const char* const action_fallbacks[10] = {
    BT_SECOPTS_OPEN_A_PORT_FOR_READ_ONLY_TEXT, BT_SECOPTS_OPEN_A_PORT_FOR_READ_WRITE_TEXT,
    BT_SECOPTS_DELETE_TEXT, BT_SECOPTS_RENAME_TEXT, BT_SECOPTS_MAKE_A_DIRECTORY_NAMED_TEXT,
    BT_SECOPTS_LOWER_SECURITY_TEXT, BT_SECOPTS_EXECUTE_A_SYSTEM_SHELL_COMMAND_TEXT,
    BT_SECOPTS_ACCESS_THE_SYSTEM_REGISTRY_TEXT, BT_SECOPTS_CREATE_A_NEW_LINK_TEXT,
    BT_SECOPTS_ACCESS_OS_ENVIRONMENT_TEXT,
};

bool cannot_ask_mode() { return boot_options.flags & (BOOT_NOWINDOW | BOOT_CGI); }

[[noreturn]] void quit_for_violation() { quit_interpreter(violation_text()); }

// A question nothing can put to the user (no terminal, no window, or a
// no-window or CGI run) ends the run; the message says what was asked and
// how to run such a script without being asked.
[[noreturn]] void quit_unasked(const char* question) {
  // Message: the violation text, the question that could not be asked, then how to run without
  // being asked.
  std::string m = violation_text();
  m += '\n';
  m += question;
  m += "\nNo terminal or window to ask in: start with -s to allow everything, or give --secure allow, throw or quit.";
  quit_interpreter(m.c_str());
}

// A file policy packs three 4-bit levels: nibble 0 for read, 1 for write, 2 for execute. For
// example, 0x321 gives read 1, write 2, execute 3.
uint8_t nibble(uint16_t policy, int n) { return (uint8_t)((policy >> (4 * n)) & 15); }

// The nonzero nibbles of `over` replace those of `base`.
uint16_t lay_over(uint16_t base, uint16_t over) {
  // A zero nibble in `over` means not set and keeps the base level. For example, base 0x111 with
  // over 0x030 gives 0x131.
  for (int n = 0; n < 3; n++)
    if (nibble(over, n)) base = (uint16_t)((base & ~(15 << (4 * n))) | (nibble(over, n) << (4 * n)));
  return base;
}

// ---- paths -------------------------------------------------------------------------

void split_segments(const std::string& path, std::vector<std::string>& out) {
  // Appends to `out` without clearing it. Empty and "." segments are dropped and ".." drops the
  // last kept one, so "/a/./b/../c" yields [a, c].
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string seg = path.substr(i, j - i);
    if (seg == "..") {
      if (!out.empty()) out.pop_back();   // the root's parent is the root
    } else if (!seg.empty() && seg != ".") {
      out.push_back(seg);
    }
    i = j + 1;
  }
}

std::string join_segments(const std::vector<std::string>& segs, size_t count) {
  // Joins the first `count` segments; zero segments give the root "/".
  if (count == 0) return "/";
  std::string s;
  for (size_t i = 0; i < count; i++) s += "/" + segs[i];
  return s;
}

std::string absolute_clean(const std::string& path) {
  std::string abs = path;
  // A relative path is put after fs_getcwd(), and the result is cleaned by text alone; links are
  // not followed here.
  if (abs.empty() || abs[0] != '/') abs = fs_getcwd() + abs;
  std::vector<std::string> segs;
  split_segments(abs, segs);
  return join_segments(segs, segs.size());
}

// Null and non-string targets give an empty text.
std::string target_text(const Cell* target) {
  if (target && is_any_string(target->type))
    return std::string((const char*)VAL_BIN(target), count_remaining_units(target));
  return std::string();
}

// ---- the policy block --------------------------------------------------------------------

void append_level(SerH blk, uint8_t level) {
  // Levels outside allow..quit are written as allow. The word is found by offset from W_ALLOW, so
  // level 1 maps to allow and 4 to quit, the same order level_of_word reads.
  if (level < SEC_ALLOW || level > SEC_QUIT) level = SEC_ALLOW;
  append_word(blk, builtin_word(W_ALLOW + level - 1));
}

void append_file_policy(SerH blk, uint16_t policy) {
  // Equal nibbles collapse to one level word. Otherwise a block of level/access pairs is written,
  // so 0x321 becomes [allow read ask write throw execute].
  if (nibble(policy, 0) == nibble(policy, 1) && nibble(policy, 1) == nibble(policy, 2)) {
    append_level(blk, nibble(policy, 0));
    return;
  }
  SerH inner = make_block(nullptr, 6);
  save_series(inner);
  static const int access_words[3] = {W_READ, W_WRITE, W_EXECUTE};
  for (int n = 0; n < 3; n++) {
    append_level(inner, nibble(policy, n));
    append_word(inner, builtin_word(access_words[n]));
  }
  set_series(append_value(blk), T_BLOCK, inner);
}

// Lists net, library, shell, registry and envr with their levels, then file, then each path rule
// as a file value and its policy. Packager editions leave out library and registry. The block
// lands in RESULT_CELL, so a caller must copy it before the next native writes there.
Cell* policy_block(const SecurityPolicy& p) {
  SaveMark mark;
  // Room for the key/value pairs plus two cells per path rule.
  SerH blk = make_block(nullptr, 16 + 2 * (uint32_t)p.paths.size());
  save_series(blk);
  static const int all_keys[5][2] = {
      {W_NET, SEC_NET}, {W_LIBRARY, SEC_LIBRARY}, {W_SHELL, SEC_SHELL}, {W_REGISTRY, SEC_REGISTRY}, {W_ENVR, SEC_ENVR}};
  bool packager = tovra_edition.flags & EDITION_PACKAGER;
  for (auto& k : all_keys) {
    if (packager && (k[1] == SEC_LIBRARY || k[1] == SEC_REGISTRY)) continue;
    append_word(blk, builtin_word(k[0]));
    append_level(blk, p.level[k[1]]);
  }
  append_word(blk, builtin_word(W_FILE));
  append_file_policy(blk, p.file);
  for (const SecurityPathRule& r : p.paths) {
    set_series(append_value(blk), T_FILE, make_string(r.path.data(), (uint32_t)r.path.size()));
    append_file_policy(blk, r.policy);
  }
  set_series(RESULT_CELL, T_BLOCK, blk);
  return RESULT_CELL;
}

// ---- the requester ------------------------------------------------------------------------

enum Answer { ANSWER_YES = 0, ANSWER_ALLOW_ALL = 1, ANSWER_NO = 2, ANSWER_QUIT = 3, ANSWER_NONE = -1 };

// Asks on the terminal; type-ahead is dropped first so a key pressed
// earlier cannot answer a question the user has not seen.
int terminal_ask(const char* text) {
  // ANSWER_NONE lets ask() try the dialog hook when stdin or stdout is not a terminal.
  if (!isatty(0) || !isatty(1)) return ANSWER_NONE;
  tcflush(0, TCIFLUSH);
  print_newline();
  print_line("Tovra - Security Check");
  print_line(text);
  termios t{};
  // Non-canonical mode counts as raw. If tcgetattr fails, the terminal is treated as line mode.
  bool raw = tcgetattr(0, &t) == 0 && !(t.c_lflag & ICANON);
  // The user's Enter ends the line only when the terminal echoes it.
  bool echo_ends_line = !raw && (t.c_lflag & ECHO);
  for (;;) {
    print_cstr("Yes, Allow all, No or Quit? (Y/A/N/Q) ");
    char first = 0;
    for (;;) {
      char c;
      ssize_t n = read(0, &c, 1);
      // EINTR comes from a signal such as Ctrl+C during the read; end of input or a read error is
      // taken as Quit.
      if (n < 0 && errno == EINTR) {
        // Ctrl+C at the question refuses.
        escape_pending = 0;
        print_newline();
        return ANSWER_NO;
      }
      if (n <= 0) {
        print_newline();
        return ANSWER_QUIT;
      }
      if (c == '\n' || c == '\r') break;
      // Only the first non-blank character of the line is kept; the rest is read up to the newline
      // and ignored.
      if (!first && c != ' ' && c != '\t') first = c;
      // A terminal in raw mode delivers the key alone: take it at once.
      if (first && raw) break;
    }
    if (!echo_ends_line) print_newline();
    // OR-ing in 0x20 folds ASCII upper case to lower, so Y and y match. An empty line leaves 0x20,
    // matches nothing, and the question is asked again.
    switch (first | 0x20) {
      case 'y': return ANSWER_YES;
      case 'a': return ANSWER_ALLOW_ALL;
      case 'n': return ANSWER_NO;
      case 'q': return ANSWER_QUIT;
      default: break;
    }
  }
}

// Raises the requester; quits when no requester can be shown.
int ask(const char* text) {
  // The order is the no-window/CGI check, then the terminal, then the dialog hook. If none can
  // answer, the run ends.
  if (cannot_ask_mode()) quit_unasked(text);
  int a = terminal_ask(text);
  if (a == ANSWER_NONE && hooks.security_dialog) a = hooks.security_dialog(text);
  if (a == ANSWER_NONE) quit_unasked(text);
  return a;
}

// ---- the secure dialect ---------------------------------------------------------------------

bool is_word_of(const Cell* c, int w) {
  return is_word_kind(c->type) && VAL_CANON(c) == canonical_of(builtin_word(w));
}

// Returns 1 to 4 for allow, ask, throw, quit, and 0 for any other value.
int level_of_word(const Cell* c) {
  static const int levels[4] = {W_ALLOW, W_ASK, W_THROW, W_QUIT};
  for (int i = 0; i < 4; i++)
    if (is_word_of(c, levels[i])) return i + 1;
  return 0;
}

// Access bits: read 1, write 2, execute 4, all 7. Bit k selects nibble k.
int access_of_word(const Cell* c) {
  if (is_word_of(c, W_READ)) return 1;
  if (is_word_of(c, W_WRITE)) return 2;
  if (is_word_of(c, W_EXECUTE)) return 4;
  if (is_word_of(c, W_ALL)) return 7;
  return 0;
}

// A word gives boot_file_policy of its level. A block is read as level/access pairs, and later
// pairs override earlier ones: [ask all throw write] gives 0x222, then 0x232. Accesses never named
// stay 0, which lay_over treats as unset.
uint16_t parse_security_spec(const Cell* v) {
  if (is_word_kind(v->type)) {
    int level = level_of_word(v);
    if (!level) raise_error_arg(ERR_INVALID_ARG, v);
    return boot_file_policy((uint8_t)level);
  }
  if (v->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, v);
  uint16_t policy = 0;
  uint32_t n = count_remaining_units(v);
  for (uint32_t i = 0; i < n; i += 2) {
    Cell lv = *BLK_AT(VAL_SERIES(v), VAL_INDEX(v) + i);
    int level = level_of_word(&lv);
    if (!level) raise_error_arg(ERR_INVALID_ARG, &lv);
    // A trailing level with no access word raises ERR_NO_OP_ARG.
    if (i + 1 >= n) raise_error_arg(ERR_NO_OP_ARG, &lv);
    Cell ac = *BLK_AT(VAL_SERIES(v), VAL_INDEX(v) + i + 1);
    int access = access_of_word(&ac);
    if (!access) raise_error_arg(ERR_INVALID_ARG, &ac);
    for (int k = 0; k < 3; k++)
      if (access & (1 << k)) policy = (uint16_t)((policy & ~(15 << (4 * k))) | (level << (4 * k)));
  }
  return policy;
}

// Returns -1 for file and for any other key; N_secure handles the file key itself.
int category_of_key(const Cell* c) {
  if (is_word_of(c, W_NET)) return SEC_NET;
  if (is_word_of(c, W_LIBRARY)) return SEC_LIBRARY;
  if (is_word_of(c, W_SHELL)) return SEC_SHELL;
  if (is_word_of(c, W_REGISTRY)) return SEC_REGISTRY;
  if (is_word_of(c, W_ENVR)) return SEC_ENVR;
  return -1;
}

// Acts on the level a check found: allow passes, throw raises, ask asks
// about `action` on `target` (a No raises), anything else quits.
void enforce_level(int level, int action, const std::string& target) {
  // Throw raises ERR_SECURITY. Every level other than allow, throw or ask quits the run.
  if (level == SEC_ALLOW) return;
  if (level == SEC_THROW) raise_error(ERR_SECURITY);
  if (level != SEC_ASK) quit_for_violation();
  // An action number outside 0 to 9 uses the text of action 0. The question is the request prefix,
  // then the action text, then the target.
  int a = action >= 0 && action < 10 ? action : 0;
  std::string request = text_of_boot(BT_SECURE_SCRIPT_REQUESTS_PERMISSION_TO, BT_SECURE_SCRIPT_REQUESTS_PERMISSION_TO_TEXT);
  request += text_of_boot(BT_SECOPTS_OPEN_A_PORT_FOR_READ_ONLY + a, action_fallbacks[a]);
  request += target;
  if (!ask_security_permission(request.c_str())) raise_error(ERR_SECURITY);
}

// Levels rise from allow to quit, so a smaller nibble is looser. An unset 0 also counts as
// lowered.
bool policy_lowered(uint16_t now, uint16_t was) {
  for (int n = 0; n < 3; n++)
    if (nibble(now, n) < nibble(was, n)) return true;
  return false;
}

// Besides the default, each path named in either policy is looked up under both. A new looser rule
// and a dropped stricter rule therefore both count as lowering.
bool file_policy_lowered(const SecurityPolicy& nw, const SecurityPolicy& cur) {
  if (policy_lowered(nw.file, cur.file)) return true;
  for (const std::vector<SecurityPathRule>* list : {&nw.paths, &cur.paths})
    for (const SecurityPathRule& r : *list)
      if (policy_lowered(lookup_path_policy(r.real, nw.file, nw.paths),
                         lookup_path_policy(r.real, cur.file, cur.paths)))
        return true;
  return false;
}

}  // namespace

// ---- the policy ----------------------------------------------------------------------------------

SecurityPolicy& security_policy() {
  if (!loaded) reset_security_policy();
  return current;
}

// The file category's own level is always allow; file access is decided by the `file` nibbles and
// the path rules, which are emptied here.
void reset_security_policy() {
  const BootSecurity& b = boot_options.security;
  current.level[SEC_FILE] = SEC_ALLOW;
  current.level[SEC_LIBRARY] = b.library;
  current.level[SEC_SHELL] = b.shell;
  current.level[SEC_REGISTRY] = b.registry;
  current.level[SEC_ENVR] = b.envr;
  current.level[SEC_NET] = b.net;
  current.file = b.file;
  current.paths.clear();
  loaded = true;
}

// 0x111 is allow for read, write and execute.
void allow_all_security() {
  SecurityPolicy& p = security_policy();
  for (uint8_t& l : p.level) l = SEC_ALLOW;
  p.file = 0x111;
  p.paths.clear();
}

void reset_file_security_rules() {
  boot_options.flags |= BOOT_STARTED;
  // Unless BOOT_SECURE_GIVEN is set, file access is opened fully once the run has started.
  if (!(boot_options.flags & BOOT_SECURE_GIVEN)) security_policy().file = 0x111;
}

// After a link is replaced, the walk starts again from the root. The 40-hop limit counts links
// across all restarts. Once a prefix fails lstat, the rest of the path is returned unresolved.
std::string security_real_path(const std::string& path) {
  std::vector<std::string> segs;
  split_segments(absolute_clean(path), segs);
  // Walk from the root, following each link where it is met; the part
  // that does not exist yet is kept as written.
  for (int hops = 0;;) {
    bool restarted = false;
    for (size_t i = 0; i < segs.size(); i++) {
      std::string at = join_segments(segs, i + 1);
      struct stat st;
      if (lstat(at.c_str(), &st) != 0) return join_segments(segs, segs.size());
      if (!S_ISLNK(st.st_mode)) continue;
      if (++hops > 40) return join_segments(segs, segs.size());   // a loop: opening fails too
      char buf[PATH_MAX];
      // readlink does not end the text with NUL, so only the returned length is used.
      ssize_t n = readlink(at.c_str(), buf, sizeof buf - 1);
      if (n < 0) return join_segments(segs, segs.size());
      std::string link(buf, (size_t)n);
      std::string rest;
      for (size_t k = i + 1; k < segs.size(); k++) rest += "/" + segs[k];
      // An absolute link replaces everything up to and including the link segment; a relative one
      // goes after its parent. /a/l/x with l pointing to ../b becomes /a/../b/x, which cleans to
      // /b/x.
      std::string next = link[0] == '/' ? link + rest : join_segments(segs, i) + "/" + link + rest;
      segs.clear();
      split_segments(next, segs);
      restarted = true;
      break;
    }
    if (!restarted) return join_segments(segs, segs.size());
  }
}

// Only the parent directory is resolved and the last name is kept as given, so an operation on a
// link is checked against the link itself, not its target.
std::string security_entry_path(const std::string& path) {
  std::vector<std::string> segs;
  split_segments(absolute_clean(path), segs);
  if (segs.empty()) return "/";
  std::string dir = security_real_path(join_segments(segs, segs.size() - 1));
  return (dir == "/" ? dir : dir + "/") + segs.back();
}

// Rules are scanned in order and the last match wins, not the longest. The "/" rule matches every
// absolute path. Other rules need a segment boundary: /a matches /a and /a/b but not /ab.
uint16_t lookup_path_policy(const std::string& real, uint16_t dflt, const std::vector<SecurityPathRule>& rules) {
  uint16_t result = dflt;
  for (const SecurityPathRule& r : rules) {
    const std::string& p = r.real;
    bool match = p == "/" ? !real.empty() && real[0] == '/'
                          : real.compare(0, p.size(), p) == 0 && (real.size() == p.size() || real[p.size()] == '/');
    if (match) result = r.policy;
  }
  return result;
}

void check_security(int action, int category, const Cell* target) {
  std::string text = target_text(target);
  // A file check with a string target goes through the path rules; without one, only the default
  // file nibbles apply.
  if (category == SEC_FILE && target && is_any_string(target->type)) {
    check_file_security(action, text);
    return;
  }
  SecurityPolicy& p = security_policy();
  int level;
  if (category == SEC_FILE) {
    // Every action other than SEC_ACT_READ reads the write nibble; the execute nibble is never
    // read here.
    level = nibble(p.file, action == SEC_ACT_READ ? 0 : 1);
  } else if (category > SEC_FILE && category <= SEC_NET) {
    level = p.level[category];
  } else {
    level = SEC_QUIT;   // an unknown category is a bug: refuse
  }
  if (level == SEC_ALLOW) return;
  enforce_level(level, action, target && is_any_string(target->type) ? text : text_of_boot(BT_SECURE_UNKNOWN, BT_SECURE_UNKNOWN_TEXT));
}

namespace {
// The level of `action` on the path `resolve` makes of `path`, enforced.
void check_path(int action, const std::string& path, std::string (*resolve)(const std::string&)) {
  SecurityPolicy& p = security_policy();
  // Without rules the path does not matter: no need to walk its links.
  uint16_t policy = p.paths.empty() ? p.file : lookup_path_policy(resolve(path), p.file, p.paths);
  // With no path rules, no links are resolved.
  enforce_level(nibble(policy, action == SEC_ACT_READ ? 0 : 1), action, path);
}
}  // namespace

void check_file_security(int action, const std::string& path) { check_path(action, path, security_real_path); }

void check_entry_security(int action, const std::string& path) { check_path(action, path, security_entry_path); }

// The source is checked as an entry, so a link is renamed rather than followed. The destination is
// checked for write on its resolved path.
void check_rename_security(const std::string& from, const std::string& to) {
  check_entry_security(SECURITY_ACT_RENAME, from);
  check_file_security(SEC_ACT_WRITE, to);
}

bool ask_security_permission(const char* text) {
  int a = ask(text);
  switch (a) {
    case ANSWER_YES: return true;
    // Allow all loosens the whole policy before this request is granted.
    case ANSWER_ALLOW_ALL: allow_all_security(); return true;
    case ANSWER_NO: return false;
    default:
      // Quit, or the requester closed: ends the run without a message.
      exit_code = 22;
      throw QuitSignal{22};
  }
}

// ---- secure ---------------------------------------------------------------------------------

Cell* N_secure(Cell* args, Pos*) {
  // `nw` starts with the current levels and file policy but no path rules. Any rule not given
  // again in this argument is gone once `nw` is installed.
  Cell arg = args[ARG_secure::level];
  SecurityPolicy& cur = security_policy();
  SecurityPolicy nw;
  for (int i = 0; i < 6; i++) nw.level[i] = cur.level[i];
  nw.file = cur.file;
  bool query = false;

  if (is_word_kind(arg.type)) {
    if (is_word_of(&arg, W_QUERY)) {
      query = true;
    } else if (is_word_of(&arg, W_NONE)) {
      // none opens net and every file access; the other categories keep their levels.
      nw.level[SEC_NET] = SEC_ALLOW;
      nw.file = 0x111;
    } else if (int level = level_of_word(&arg)) {
      // A level word sets only net and the file policy; library, shell, registry and envr are left
      // as they are.
      nw.level[SEC_NET] = (uint8_t)level;
      nw.file = boot_file_policy((uint8_t)level);
    } else {
      raise_error_arg(ERR_INVALID_ARG, &arg);
    }
  } else if (arg.type == T_BLOCK) {
    uint32_t n = count_remaining_units(&arg);
    for (uint32_t i = 0; i < n; i += 2) {
      Cell key = *BLK_AT(VAL_SERIES(&arg), VAL_INDEX(&arg) + i);
      if (i + 1 >= n) raise_error_arg(ERR_INVALID_ARG, &key);
      Cell val = *BLK_AT(VAL_SERIES(&arg), VAL_INDEX(&arg) + i + 1);
      int category = category_of_key(&key);
      if (category >= 0) {
        // A category keeps only the read nibble of its parsed spec.
        nw.level[category] = nibble(parse_security_spec(&val), 0);
      } else if (is_word_of(&key, W_FILE)) {
        // A file key also drops the path rules collected so far in this call, so path keys placed
        // before it are lost.
        nw.file = lay_over(nw.file, parse_security_spec(&val));
        nw.paths.clear();
      } else if (key.type == T_FILE) {
        uint16_t spec = parse_security_spec(&val);
        SecurityPathRule rule;
        // Relative to the current directory of scripts, as files are.
        rule.path = absolute_clean(resolve_file_path(NONE_CELL, &key));
        rule.real = security_real_path(rule.path);
        rule.policy = lay_over(lookup_path_policy(rule.real, nw.file, nw.paths), spec);
        nw.paths.push_back(std::move(rule));
      } else {
        raise_error_arg(ERR_INVALID_ARG, &key);
      }
    }
  } else {
    raise_error_arg(ERR_INVALID_ARG, &arg);
  }

  // The answer is the policy in force before this call, whatever the
  // requester does to it.
  SaveMark mark;
  // Built from `cur` before anything changes, so the answer is the previous policy even if Allow
  // all rewrites `cur` below.
  Cell result = *policy_block(cur);
  save_value(&result);
  if (!query) {
    bool lowered = false;
    static const int cats[5] = {SEC_NET, SEC_LIBRARY, SEC_SHELL, SEC_REGISTRY, SEC_ENVR};
    for (int c : cats)
      if (nw.level[c] < cur.level[c]) lowered = true;
    // One question covers every loosening. No raises ERR_NEW_LEVEL; Quit or no answer exits with
    // code 22. After Allow all, `nw` is still copied over `cur` below.
    if (lowered || file_policy_lowered(nw, cur)) {
      int a = ask(text_of_boot(BT_SECURE_SCRIPT_REQUESTS_PERMISSION_TO_LOWER_SECURITY, BT_SECURE_SCRIPT_REQUESTS_PERMISSION_TO_LOWER_SECURITY_TEXT));
      if (a == ANSWER_NO) raise_error_arg(ERR_NEW_LEVEL, &arg);
      if (a == ANSWER_QUIT || a < 0) {
        exit_code = 22;
        throw QuitSignal{22};
      }
      if (a == ANSWER_ALLOW_ALL) allow_all_security();
    }
  }

  // A query leaves the policy untouched and only reports it.
  if (!query) {
    for (int i = 0; i < 6; i++) cur.level[i] = nw.level[i];
    cur.file = nw.file;
    cur.paths = std::move(nw.paths);
  }
  *RESULT_CELL = result;
  return RESULT_CELL;
}
