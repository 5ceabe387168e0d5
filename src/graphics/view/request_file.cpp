// The file requester behind `local-request-file`: zenity, run with an
// argument vector (never through a shell, so names and patterns are data),
// when it is installed; without it every request counts as cancelled.
//
// The parameter block is read and written in place: the directory (3),
// the proposed and then the chosen files (4), the filter names with the
// current one at the index (5), their pattern blocks (6), and the logic
// flags only (7) and save (8).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "boot_args.h"
#include "comp_view.h"
#include "kernel/core.h"
#include "platform/spawn.h"
#include "ports/port.h"

namespace {

std::string text_of(const Cell* v) { return std::string((const char*)VAL_BIN(v), count_remaining_units(v)); }

bool find_in_path(const char* name, std::string* out) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  size_t at = 0;
  while (at <= p.size()) {
    size_t end = p.find(':', at);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(at, end - at);
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) {
      *out = full;
      return true;
    }
    at = end + 1;
  }
  return false;
}

// Runs the program and collects its standard output; false when it could
// not start or did not end with status 0 (zenity's cancel is status 1).
bool run_collect(const std::vector<std::string>& argv, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  // The toolkit's warnings are no concern of the script: its standard
  // error stays quiet.
  int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int child[3] = {-1, fds[1], quiet};
  pid_t pid;
  int err = spawn_process(argv, "", child, &pid);
  close(fds[1]);
  if (quiet >= 0) close(quiet);
  if (err) {
    close(fds[0]);
    return false;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out->append(buf, (size_t)n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Cell file_value(const std::string& s) {
  Cell v;
  set_series(&v, T_FILE, make_string(s.data(), (uint32_t)s.size()));
  save_value(&v);
  return v;
}

}  // namespace

Cell* N_local_request_file(Cell* args, Pos*) {
  Cell parms = args[ARG_local_request_file::parms];
  SaveMark keep;
  save_value(&parms);
  static const uint8_t want[8] = {T_STRING, T_STRING, T_FILE, T_BLOCK, T_BLOCK, T_BLOCK, T_LOGIC, T_LOGIC};
  if (count_remaining_units(&parms) < 8) raise_error_arg(ERR_INVALID_ARG, &parms);
  Cell p[8];
  for (int i = 0; i < 8; i++) {
    p[i] = VAL_BLK(&parms)[i];
    if (p[i].type != want[i]) raise_error_arg(ERR_INVALID_ARG, &parms);
  }
  // The start: the directory, with the proposed file when there is one.
  std::string dir = text_of(&p[2]);
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::string start = dir;
  if (count_remaining_units(&p[3]) && VAL_BLK(&p[3])->type == T_FILE) start += text_of(VAL_BLK(&p[3]));
  std::string local = file_to_local_path((const uint8_t*)start.data(), start.size(), &p[2]);
  if (local.size() > 511) local.resize(511);
  // The filters: "name (a; b)" shown, "a b" passed; "*" is every file.
  std::vector<std::string> filters;
  Cell* name_at = BLK_HEAD(VAL_SERIES(&p[4]));
  uint32_t nn = VAL_TAIL(&p[4]);
  Cell* pat_at = BLK_HEAD(VAL_SERIES(&p[5]));
  uint32_t np = VAL_TAIL(&p[5]);
  for (uint32_t i = 0; i < nn && i < np; i++) {
    if (name_at[i].type != T_STRING) raise_error_arg(ERR_INVALID_ARG, &p[4]);
    if (pat_at[i].type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, &p[5]);
    std::string shown, passed;
    Cell* pp = BLK_HEAD(VAL_SERIES(&pat_at[i]));
    for (uint32_t k = 0; k < VAL_TAIL(&pat_at[i]); k++) {
      if (pp[k].type != T_STRING) raise_error_arg(ERR_INVALID_ARG, &p[5]);
      std::string pat = text_of(&pp[k]);
      if (pat == "*") pat = "*.*";
      shown += (k ? "; " : "") + pat;
      passed += (k ? " " : "") + (pat == "*.*" ? std::string("*") : pat);
    }
    filters.push_back(text_of(&name_at[i]) + " (" + shown + ") | " + passed);
  }
  std::string zenity;
  if (!find_in_path("zenity", &zenity)) return FALSE_CELL;
  bool only = VAL_LOGIC(&p[6]), save = VAL_LOGIC(&p[7]);
  std::vector<std::string> argv = {zenity, "--file-selection", "--title=" + text_of(&p[0]),
                                   "--filename=" + local, "--separator=\n"};
  if (save) argv.push_back("--save");
  if (!only && !save) argv.push_back("--multiple");
  // The current filter first: zenity starts on the first one it is given.
  uint32_t current = VAL_INDEX(&p[4]);
  for (size_t i = 0; i < filters.size(); i++)
    if (i == current) argv.push_back("--file-filter=" + filters[i]);
  for (size_t i = 0; i < filters.size(); i++)
    if (i != current) argv.push_back("--file-filter=" + filters[i]);
  std::string out;
  if (!run_collect(argv, &out)) return FALSE_CELL;
  std::vector<std::string> files;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (end > at) files.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  if (files.empty()) return FALSE_CELL;
  if (only) files.resize(1);
  size_t slash = files[0].rfind('/');
  std::string chosen_dir = slash == std::string::npos ? "" : files[0].substr(0, slash + 1);
  std::string fdir = local_to_file_path((const uint8_t*)chosen_dir.data(), chosen_dir.size());
  if (fdir.empty() || fdir.back() != '/') fdir += '/';
  Cell dirv = file_value(fdir);
  SerH list = make_block(nullptr, (uint32_t)files.size());
  save_series(list);
  for (const std::string& f : files) {
    size_t s = f.rfind('/');
    std::string base = s == std::string::npos ? f : f.substr(s + 1);
    std::string fb = local_to_file_path((const uint8_t*)base.data(), base.size());
    Cell v = file_value(fb);
    *append_value(list) = v;
  }
  Cell* slots = VAL_BLK(&parms);
  slots[2] = dirv;
  set_series(&slots[3], T_BLOCK, list);
  return TRUE_CELL;
}
