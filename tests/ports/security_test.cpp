// The security gate on its own: path rules and their matching, real paths
// through symbolic links, links deleted or renamed themselves, every
// category at every level, the rename target, Allow all and the graphical
// start-up step.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host/options.h"
#include "kernel/boot.h"
#include "ports/security.h"
#include "support/boot.h"

namespace {

// 0 when the call returned, the error code when it raised, -code when it
// quit the interpreter.
template <class F>
int outcome(F f) {
  CatchScope scope;
  try {
    f();
    return 0;
  } catch (const RaiseSignal&) {
    Cell err = *THROWN_CELL;
    scope.restore();
    Cell* code = error_field(&err, ERRF_CODE);
    return code && code->type == T_INTEGER ? VAL_INT(code) : -1;
  } catch (const QuitSignal& q) {
    int c = q.code;
    exit_code = 0;
    return -c;
  }
}

Cell text_cell(const std::string& s, uint8_t type = T_STRING) {
  Cell c;
  set_series(&c, type, make_string(s.data(), (uint32_t)s.size()));
  return c;
}

std::string real_dir(const std::string& d) {
  char buf[PATH_MAX];
  return realpath(d.c_str(), buf) ? buf : d;
}

struct TempTree {
  std::string root;
  TempTree() {
    char tmpl[] = "/tmp/tovra-sec-XXXXXX";
    root = real_dir(mkdtemp(tmpl));
    mkdir((root + "/pub").c_str(), 0700);
    mkdir((root + "/secret").c_str(), 0700);
    EXPECT_EQ(symlink("../secret", (root + "/pub/link").c_str()), 0);
    EXPECT_EQ(symlink("../secret/new.txt", (root + "/pub/dangling").c_str()), 0);
    EXPECT_EQ(symlink("loop", (root + "/pub/loop").c_str()), 0);
  }
  ~TempTree() {
    std::string cmd = "rm -rf '" + root + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
};

}  // namespace

TEST(Security, PathRulesLastMatchWinsAndEndAtASlash) {
  std::vector<SecurityPathRule> rules = {{"/C/a", "/C/a", 0x111}, {"/C/a/b", "/C/a/b", 0x444}};
  struct Case {
    const char* path;
    uint16_t want;
  } cases[] = {
      {"/C/a/b/c", 0x444}, {"/C/a/b", 0x444}, {"/C/a/bc", 0x111}, {"/C/a", 0x111},
      {"/C/ab", 0x333},    {"/C", 0x333},     {"/c/a/x", 0x333},   // case matters
  };
  for (const Case& c : cases) EXPECT_EQ(lookup_path_policy(c.path, 0x333, rules), c.want) << c.path;

  // The root rule covers everything below it.
  std::vector<SecurityPathRule> root = {{"/", "/", 0x331}};
  EXPECT_EQ(lookup_path_policy("/", 0x111, root), 0x331);
  EXPECT_EQ(lookup_path_policy("/etc/passwd", 0x111, root), 0x331);
}

TEST(Security, RealPathsFollowEveryLink) {
  TempTree t;
  struct Case {
    std::string path, want;
  } cases[] = {
      {t.root + "/pub/link/x.txt", t.root + "/secret/x.txt"},
      {t.root + "/pub/link", t.root + "/secret"},
      {t.root + "/pub/dangling", t.root + "/secret/new.txt"},   // writing it creates that file
      {t.root + "/pub/../secret/./y", t.root + "/secret/y"},
      {t.root + "/pub//z/", t.root + "/pub/z"},
      {t.root + "/pub/new/dir/f", t.root + "/pub/new/dir/f"},
      {"/..", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(security_real_path(c.path), c.want) << c.path;
  // A link loop ends (opening it fails anyway).
  EXPECT_FALSE(security_real_path(t.root + "/pub/loop/x").empty());

  char cwd[PATH_MAX];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir((t.root + "/pub").c_str()), 0);
  EXPECT_EQ(security_real_path("link/a"), t.root + "/secret/a");
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(Security, FileChecksSeeThroughLinksAndDots) {
  boot_once();
  TempTree t;
  SecurityPolicy& p = security_policy();
  p.file = 0x111;
  p.paths = {{t.root + "/secret", t.root + "/secret", 0x333}};
  struct Case {
    int action;
    std::string path;
    int want;
  } cases[] = {
      {SEC_ACT_READ, t.root + "/pub/a.txt", 0},
      {SEC_ACT_READ, t.root + "/pub/link/a.txt", ERR_SECURITY},
      {SEC_ACT_WRITE, t.root + "/pub/dangling", ERR_SECURITY},
      {SECURITY_ACT_DELETE, t.root + "/pub/../secret/a.txt", ERR_SECURITY},
      {SEC_ACT_READ, t.root + "/secretive", 0},
  };
  for (const Case& c : cases) {
    Cell v = text_cell(c.path, T_FILE);
    EXPECT_EQ(outcome([&] { check_security(c.action, SEC_FILE, &v); }), c.want) << c.path;
  }
  // A rename is refused when its target is guarded, even from a free place.
  EXPECT_EQ(outcome([&] { check_rename_security(t.root + "/pub/a", t.root + "/secret/a"); }), ERR_SECURITY);
  EXPECT_EQ(outcome([&] { check_rename_security(t.root + "/pub/a", t.root + "/pub/b"); }), 0);
  allow_all_security();
}

TEST(Security, EntryChecksLookAtTheLinkNotWhatItNames) {
  boot_once();
  TempTree t;
  struct PathCase {
    std::string path, want;
  } paths[] = {
      {t.root + "/pub/link", t.root + "/pub/link"},
      {t.root + "/pub/dangling", t.root + "/pub/dangling"},
      {t.root + "/pub/link/x.txt", t.root + "/secret/x.txt"},   // the folder is resolved
      {t.root + "/pub/link/", t.root + "/pub/link"},
      {t.root + "/secret/../pub/./link", t.root + "/pub/link"},
      {"/", "/"},
  };
  for (const PathCase& c : paths) EXPECT_EQ(security_entry_path(c.path), c.want) << c.path;

  SecurityPolicy& p = security_policy();
  p.file = 0x333;
  p.paths = {{t.root + "/pub", t.root + "/pub", 0x111}};
  struct Case {
    int action;
    std::string path;
    int want;
  } cases[] = {
      {SECURITY_ACT_DELETE, t.root + "/pub/link", 0},
      {SECURITY_ACT_DELETE, t.root + "/pub/dangling", 0},
      {SECURITY_ACT_RENAME, t.root + "/pub/link", 0},
      {SECURITY_ACT_DELETE, t.root + "/pub/link/a.txt", ERR_SECURITY},
      {SECURITY_ACT_DELETE, t.root + "/secret/a.txt", ERR_SECURITY},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome([&] { check_entry_security(c.action, c.path); }), c.want) << c.path;
  // Writing through the link is still a check on what it names.
  EXPECT_EQ(outcome([&] { check_file_security(SEC_ACT_WRITE, t.root + "/pub/link"); }), ERR_SECURITY);
  // A rename moves the link itself, but not into a guarded place.
  EXPECT_EQ(outcome([&] { check_rename_security(t.root + "/pub/link", t.root + "/pub/moved"); }), 0);
  EXPECT_EQ(outcome([&] { check_rename_security(t.root + "/pub/link", t.root + "/secret/moved"); }), ERR_SECURITY);
  allow_all_security();
}

TEST(Security, EveryCategoryAtEveryLevel) {
  boot_once();
  Cell target = text_cell("thing");
  int categories[] = {SEC_LIBRARY, SEC_SHELL, SEC_REGISTRY, SEC_ENVR, SEC_NET};
  struct Level {
    uint8_t level;
    int want;
  } levels[] = {{SEC_ALLOW, 0}, {SEC_THROW, ERR_SECURITY}, {SEC_QUIT, -20}, {SEC_ASK, -20}};
  for (int cat : categories)
    for (const Level& l : levels) {
      allow_all_security();
      security_policy().level[cat] = l.level;
      EXPECT_EQ(outcome([&] { check_security(SEC_ACT_WRITE, cat, &target); }), l.want)
          << "category " << cat << " level " << (int)l.level;
      // The other categories are not touched by this one's level.
      for (int other : categories) {
        if (other != cat) {
          EXPECT_EQ(outcome([&] { check_security(SEC_ACT_WRITE, other, &target); }), 0);
        }
      }
    }
  // Files: reading uses the read level, everything else the write level.
  allow_all_security();
  security_policy().file = 0x431;   // read allow, write throw, execute quit
  EXPECT_EQ(outcome([&] { check_security(SEC_ACT_READ, SEC_FILE, NONE_CELL); }), 0);
  EXPECT_EQ(outcome([&] { check_security(SEC_ACT_WRITE, SEC_FILE, NONE_CELL); }), ERR_SECURITY);
  EXPECT_EQ(outcome([&] { check_security(SECURITY_ACT_MAKE_DIR, SEC_FILE, NONE_CELL); }), ERR_SECURITY);
  allow_all_security();
}

TEST(Security, AllowAllAndTheGraphicalStartUpStep) {
  boot_once();
  SecurityPolicy& p = security_policy();
  p.level[SEC_NET] = SEC_QUIT;
  p.file = 0x444;
  p.paths = {{"/x", "/x", 0x444}};
  allow_all_security();
  EXPECT_EQ(p.level[SEC_NET], SEC_ALLOW);
  EXPECT_EQ(p.file, 0x111);
  EXPECT_TRUE(p.paths.empty());

  uint32_t saved = boot_options.flags;
  p.file = 0x222;
  boot_options.flags |= BOOT_SECURE_GIVEN;
  reset_file_security_rules();
  EXPECT_EQ(p.file, 0x222);   // the command line chose: kept
  EXPECT_TRUE(boot_options.flags & BOOT_STARTED);
  boot_options.flags &= ~BOOT_SECURE_GIVEN;
  reset_file_security_rules();
  EXPECT_EQ(p.file, 0x111);
  boot_options.flags = saved;
  allow_all_security();
}
