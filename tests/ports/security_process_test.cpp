// The security policy as a whole run sees it: the default policy the
// start-up code applies when no security option was given, and the
// requester on a real terminal (a pty) with each of its four answers.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/boot.h"

namespace {

// The directory is resolved with realpath because its path is compared, character for character,
// with the path the interpreter prints in its policy.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/tovra-secrun-XXXXXX";
    char buf[PATH_MAX];
    path = realpath(mkdtemp(tmpl), buf);
  }
  ~TempDir() { EXPECT_EQ(system(("rm -rf '" + path + "'").c_str()), 0); }
  std::string write(const std::string& name, const std::string& text) {
    std::string p = path + "/" + name;
    FILE* f = fopen(p.c_str(), "w");
    EXPECT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
    return p;
  }
};

// status holds the raw wait status and stays -1 unless waitpid fills it.
struct RunResult {
  std::string out;
  int status = -1;
};

// Runs the interpreter with plain pipes (no terminal, standard input
// /dev/null) in `dir`.
RunResult run_plain(const std::string& exe, const std::string& dir, std::vector<std::string> args) {
  // Only standard output is piped; standard error stays the test's own, so the expected texts
  // below are what the interpreter prints to standard output.
  RunResult r;
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    int nul = open("/dev/null", O_RDONLY);
    // The child's own setup failures exit with 97, 98 or 99 so they cannot pass for the
    // interpreter's security exit code, 20.
    if (nul < 0 || dup2(nul, 0) < 0) _exit(97);
    if (chdir(dir.c_str()) != 0) _exit(99);
    std::vector<char*> argv{(char*)exe.c_str()};
    for (auto& a : args) argv.push_back((char*)a.c_str());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(98);
  }
  // The parent closes its write end, so the pipe reaches end of file once the child and its
  // descendants are gone.
  close(p[1]);
  read_until(p[0], r.out, "", 20000);
  close(p[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

// A child killed by a signal gives -1, which never equals the codes 20 or 22 these tests expect.
int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

TEST(SecurityRun, DefaultPolicyUnlessAnOptionWasGiven) {
  std::string exe = interpreter_path();
  if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "no interpreter at " << exe;
  TempDir d;
  std::string script = d.write("s.r",
                               "Tovra []\n"
                               "probe secure query\n"
                               "write %inside.txt \"ok\"\n"
                               "print read %inside.txt\n"
                               "write %/tmp/tovra-never-written.txt \"x\"\n"
                               "print \"not reached\"\n");

  // No option: files are read-only outside the script's directory, asking
  // there quits (no window to ask in), everything else but net asks.
  RunResult r = run_plain(exe, d.path, {"-qw", script});
  // The probe line shows the script's directory allowed for everything, then "ok" from the file
  // read there, then the refusal of a write outside it.
  EXPECT_EQ(r.out,
            "[net allow library ask shell ask registry ask envr ask file [allow read ask write ask execute] %" + d.path +
                " allow]\nok\nTovra - Security Violation\n"
                "Script requests permission to open a port for read/write on: /tmp/tovra-never-written.txt\n"
                "No terminal or window to ask in: start with -s to allow everything, or give --secure allow, "
                "throw or quit.\n");
  EXPECT_EQ(exit_status(r.status), 20);
  // The refused write must not have created the file.
  EXPECT_NE(access("/tmp/tovra-never-written.txt", F_OK), 0);
  // Without -w the run has no terminal to ask on either: the same message.
  size_t at = r.out.find("Tovra - Security Violation");
  ASSERT_NE(at, std::string::npos);
  std::string refused = r.out.substr(at);
  r = run_plain(exe, d.path, {"-q", script});
  // Only the text after "ok" is compared, so the -q run must refuse with the same words as the -qw
  // run.
  EXPECT_EQ(r.out.substr(r.out.find("ok\n") + 3), refused);
  EXPECT_EQ(exit_status(r.status), 20);
  EXPECT_NE(access("/tmp/tovra-never-written.txt", F_OK), 0);

  // A security option on the command line replaces the default.
  r = run_plain(exe, d.path, {"-qw", "--secure", "allow", script});
  // With everything allowed, the write outside goes through and "not reached" prints.
  EXPECT_EQ(r.out,
            "[net allow library allow shell allow registry allow envr allow file allow]\nok\nnot reached\n");
  // The allowed run created this file, and it is removed so that later runs' checks that the file
  // is absent hold.
  unlink("/tmp/tovra-never-written.txt");
}

TEST(SecurityRun, TerminalRequesterAnswers) {
  std::string exe = interpreter_path();
  if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "no interpreter at " << exe;
  TempDir d;
  std::string script = d.write("ask.r",
                               "Tovra []\n"
                               "secure [shell throw]\n"
                               "e: disarm try [secure [shell allow]]\n"
                               "print [e/code e/id]\n"
                               "secure [shell allow]\n"
                               "probe secure query\n"
                               "secure [envr ask]\n"
                               "set-env \"TOVRA_A\" \"1\"\n"
                               "print \"after-yes\"\n"
                               "print error? try [set-env \"TOVRA_A\" \"2\"]\n"
                               "set-env \"TOVRA_A\" \"3\"\n"
                               "probe secure query\n"
                               "secure [envr ask]\n"
                               "set-env \"TOVRA_A\" \"4\"\n"
                               "print \"not reached\"\n");
  int master;
  // forkpty gives the child a pseudo-terminal, so the requester has a terminal to ask on and its
  // prompts come back through master.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(exe.c_str(), exe.c_str(), "-qs", script.c_str(), (char*)nullptr);
    _exit(98);
  }
  std::string out;
  const std::string question = "Script requests permission to access OS environment: TOVRA_A";
  const std::string choices = "Yes, Allow all, No or Quit? (Y/A/N/Q) ";
  // Yes goes on, No raises, Allow all allows everything, Quit ends the run.
  const char* answers[] = {"y\n", "n\n", "a\n", "q\n"};
  // Lowering a level asks first: No refuses (513), Yes lowers.
  const std::string lower = "Script requests permission to lower security level";
  // These two answers belong to the script's two attempts to set shell back to allow after it was
  // set to throw: the first is refused, and the second lowers the level.
  for (const char* a : {"n\n", "y\n"}) {
    std::string seen;
    ASSERT_TRUE(read_until(master, seen, choices)) << out << seen;
    out += seen;
    EXPECT_NE(seen.find(lower), std::string::npos) << seen;
    // Each answer is two bytes: the letter and a newline.
    ASSERT_EQ(write(master, a, 2), 2);
  }
  size_t from = out.size();
  for (const char* a : answers) {
    std::string seen;
    ASSERT_TRUE(read_until(master, seen, choices)) << out << seen;
    out += seen;
    // The search starts at `from`, so each prompt must be new output rather than a match on an
    // earlier question.
    EXPECT_NE(out.find("Tovra - Security Check", from), std::string::npos);
    EXPECT_NE(out.find(question, from), std::string::npos);
    from = out.size();
    ASSERT_EQ(write(master, a, 2), 2);
  }
  // No byte 0x01 is expected, so this reads whatever output remains.
  read_until(master, out, "\x01", 5000);
  int status;
  waitpid(pid, &status, 0);
  close(master);
  // The refused lowering is caught by try; the script prints its code and id.
  EXPECT_NE(out.find("513 new-level"), std::string::npos);
  EXPECT_NE(out.find("[net allow library allow shell allow registry allow envr allow file allow]"), std::string::npos);
  EXPECT_NE(out.find("after-yes"), std::string::npos);
  // "true" is error? of the set-env that was answered No.
  EXPECT_NE(out.find("true"), std::string::npos);
  EXPECT_NE(out.find("[net allow library allow shell allow registry allow envr allow file allow]"),
            std::string::npos);
  EXPECT_EQ(out.find("not reached"), std::string::npos);
  // 22 is the exit code the Quit answer produces; "not reached" must be absent because the run
  // ended at that prompt.
  EXPECT_EQ(exit_status(status), 22);
}
