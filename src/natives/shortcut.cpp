// create-link: a desktop shortcut, written as a freedesktop.org desktop
// entry (a .desktop file) that launches the source file.
//
// The texts are local paths, used as given from their heads.  A source
// that is an executable file becomes an Application entry whose Exec line
// starts it (quoted where it must be, then each word of the /args command
// line, quoted so too); anything else becomes a
// Link entry to its file: URL, which the desktop opens with the file's
// usual program.  A dest without the .desktop ending gets it (".lnk", the
// other systems' ending, is replaced), since desktops ignore other names.
// The file is written whole through a temporary file, so a failed write
// never leaves half an entry.  Only the security check raises; every other
// failure answers false.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "boot_args.h"
#include "env.h"
#include "kernel/core.h"
#include "platform/fs.h"
#include "ports/security.h"

namespace {

std::string text_of(const Cell* v) { return std::string((const char*)VAL_BIN(v), count_remaining_units(v)); }

// A string value of a desktop entry: the escapes of its format.
std::string entry_value(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of an Exec line: in double quotes when it holds a character
// the desktop entry format reserves (or is empty), "%" doubled (field codes
// are not ours to give).
std::string exec_argument(const std::string& s) {
  static const char reserved[] = " \t\n\"'\\><~|&;$*?#()`";
  bool plain = !s.empty() && s.find_first_of(reserved) == std::string::npos;
  std::string q;
  if (plain) {
    q = s;
  } else {
    q = "\"";
    for (char c : s) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
      q += c;
    }
    q += "\"";
  }
  std::string out;
  for (char c : q) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

// Percent-encoding of a path for a file: URL.
std::string file_url(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
        c == '-' || c == '_' || c == '~')
      out += (char)c;
    else
      out += {'%', hex[c >> 4], hex[c & 15]};
  }
  return out;
}

std::string absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  std::string cwd = fs_getcwd();
  return cwd.empty() || cwd.back() == '/' ? cwd + p : cwd + "/" + p;
}

bool has_control(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20) return true;
  return false;
}

std::string base_name(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

Cell* N_create_link(Cell* args, Pos*) {
  namespace A = ARG_create_link;
  std::string source = text_of(&args[A::source]);
  std::string dest = text_of(&args[A::dest]);
  if (dest.size() >= 4 && dest.compare(dest.size() - 4, 4, ".lnk") == 0) dest.resize(dest.size() - 4);
  if (dest.size() < 8 || dest.compare(dest.size() - 8, 8, ".desktop") != 0) dest += ".desktop";
  check_file_security(SECURITY_ACT_LINK, dest);

  if (source.empty() || source.find('\0') != std::string::npos || dest.find('\0') != std::string::npos ||
      has_control(source))
    return FALSE_CELL;
  source = absolute(source);
  std::string name = base_name(dest);
  name.resize(name.size() - 8);
  if (name.empty()) return FALSE_CELL;

  struct stat st;
  bool program = stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(source.c_str(), X_OK) == 0;
  std::string e = "[Desktop Entry]\n";
  e += program ? "Type=Application\n" : "Type=Link\n";
  e += "Name=" + entry_value(name) + "\n";
  if (program) {
    std::string exec = exec_argument(source);
    if (is_true(&args[A::args]) && args[A::arg_str].type == T_STRING) {
      std::string a = text_of(&args[A::arg_str]);
      if (has_control(a)) return FALSE_CELL;
      // Each word of the command line reaches the program as it stands: a
      // "$" or a quote in it is quoted, so the desktop expands nothing.
      for (const std::string& w : split_command(a)) exec += " " + exec_argument(w);
    }
    e += "Exec=" + entry_value(exec) + "\n";
  } else {
    e += "URL=" + file_url(source) + "\n";
  }
  // A working folder belongs to a program; a Type=Link entry has no Path=.
  if (program && is_true(&args[A::start]) && args[A::dir].type != T_NONE) {
    std::string d = text_of(&args[A::dir]);
    if (!d.empty()) e += "Path=" + entry_value(absolute(d)) + "\n";
  }
  if (is_true(&args[A::note]) && args[A::desc].type != T_NONE) e += "Comment=" + entry_value(text_of(&args[A::desc])) + "\n";
  return result_logic(fs_write_whole_file(dest, e.data(), e.size()) == 0);
}
