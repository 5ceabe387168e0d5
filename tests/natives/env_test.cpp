// launch and run start real child processes: a recorder script stands in
// for the interpreter (launch) and for the desktop opener (run) and writes
// the arguments it received, NUL-separated, so the test sees them exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/options.h"
#include "kernel/eval.h"
#include "natives_support.h"

namespace {

// The script writes its arguments to a .tmp file and then moves it to "<script>.out". Because of
// the move, recorded() sees the file only once it is complete.
const char* recorder_text =
    "#!/bin/sh\n"
    "out=\"$0.out\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\" && /bin/mv \"$out.tmp\" \"$out\"\n";

class ProcessNatives : public ::testing::Test {
 protected:
  // A fresh temporary directory for each test holds the recorders and their output.
  std::string dir;
  // boot_options.program_path and PATH are changed by the tests and restored in TearDown.
  const char* saved_program = nullptr;
  std::string saved_path;

  void SetUp() override {
    boot_core_for_natives();
    char tmpl[] = "/tmp/tovra-env-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // "tovra" stands in for the program launch starts, "tovx" for the sibling that /reboot starts,
    // and "xdg-open" for the opener that run finds through PATH.
    make_recorder("tovra");
    make_recorder("tovx");
    make_recorder("xdg-open");
    saved_program = boot_options.program_path;
    const char* p = getenv("PATH");
    saved_path = p ? p : "";
  }
  void TearDown() override {
    boot_options.program_path = saved_program;
    setenv("PATH", saved_path.c_str(), 1);
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }

  void make_recorder(const std::string& name) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << recorder_text;
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

  // The arguments the recorder `name` received, waiting for it to finish;
  // a single "<none>" when it never ran.
  std::vector<std::string> recorded(const std::string& name) {
    std::string out = dir + "/" + name + ".out";
    // Waits up to 2000 × 5 ms = 10 s for the output to appear.
    for (int i = 0; i < 2000 && access(out.c_str(), F_OK) != 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(out, std::ios::binary);
    if (!in) return {"<none>"};
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    // Deleting the output makes the next case in the same test wait for a file of its own.
    unlink(out.c_str());
    std::vector<std::string> args;
    size_t start = 0;
    // Each argument ends in a NUL, so no piece is left after the last one, and no arguments give
    // an empty vector.
    for (size_t i = 0; i < all.size(); i++) {
      if (all[i] == '\0') {
        args.push_back(all.substr(start, i - start));
        start = i + 1;
      }
    }
    return args;
  }
};

TEST_F(ProcessNatives, LaunchPassesEachValueAsOneArgument) {
  std::string program = dir + "/tovra";
  boot_options.program_path = program.c_str();
  struct {
    const char* code;
    std::vector<std::string> args;
  } cases[] = {
      {R"(launch {a "b" c})", {R"(a "b" c)"}},
      {R"(launch {x; rm -rf $HOME "--secure-cmd"})", {R"(x; rm -rf $HOME "--secure-cmd")"}},
      {R"(launch next "xy")", {"y"}},
      {R"(launch "")", {}},
      {R"(launch/link "v w" http://h/p?a=b)", {"--link", "http://h/p?a=b", "v w"}},
      {R"(launch/install/uninstall/secure-cmd "v")", {"-u", "+i", "--secure-cmd", "v"}},
  };
  for (auto& c : cases) {
    ASSERT_EQ(run_tovra(c.code), "unset") << c.code;
    EXPECT_EQ(recorded("tovra"), c.args) << c.code;
  }
}

TEST_F(ProcessNatives, LaunchRebootStartsTheNamedSibling) {
  std::string program = dir + "/tovra";
  boot_options.program_path = program.c_str();
  ASSERT_EQ(run_tovra(R"(launch/reboot "r s")"), "unset");
  EXPECT_EQ(recorded("tovx"), std::vector<std::string>{"r s"});
}

TEST_F(ProcessNatives, LaunchQuitStartsTheChildThenQuits) {
  std::string program = dir + "/tovra";
  boot_options.program_path = program.c_str();
  // The state is saved as run_tovra does. launch/quit is expected to leave through QuitSignal, and
  // its code is checked to be 0.
  SaveMark mark;
  CatchState cs;
  save_catch_state(&cs);
  int code = -1;
  try {
    do_string("launch/quit \"q\"");
    pop_catch_state(&cs);
  } catch (const QuitSignal& q) {
    restore_catch_state(&cs);
    code = q.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(recorded("tovra"), std::vector<std::string>{"q"});
}

TEST_F(ProcessNatives, ChildrenStartWithDefaultSignals) {
  // The interpreter ignores SIGPIPE; its children must not inherit that.
  std::string program = dir + "/signals";
  std::ofstream(program) << "#!/bin/sh\n"
                            "grep -E '^Sig(Ign|Blk)' /proc/$$/status | tr -d '\\t' > \"$0.tmp\"\n"
                            "mv \"$0.tmp\" \"$0.out\"\n";
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  boot_options.program_path = program.c_str();
  // Ignores SIGPIPE here as the interpreter does, so the child would inherit it unless launch
  // resets it.
  auto old_handler = signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(run_tovra(R"(launch "x")"), "unset");
  signal(SIGPIPE, old_handler);
  std::string out = program + ".out";
  for (int i = 0; i < 2000 && access(out.c_str(), F_OK) != 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  size_t blk = text.find("SigBlk:"), ign = text.find("SigIgn:");
  ASSERT_NE(blk, std::string::npos);
  ASSERT_NE(ign, std::string::npos);
  // After tr removes the tab, the 16 hex digits after "SigBlk:" must show no blocked signals, and
  // the SIGPIPE bit (bit SIGPIPE - 1) of the ignored mask must be clear.
  EXPECT_EQ(std::stoull(text.substr(blk + 7, 16), nullptr, 16), 0u);
  EXPECT_EQ((std::stoull(text.substr(ign + 7, 16), nullptr, 16) >> (SIGPIPE - 1)) & 1, 0u);
}

TEST_F(ProcessNatives, LaunchFailureIsRaised) {
  // A program that cannot be started raises error 331 rather than answering quietly.
  boot_options.program_path = "/nonexistent-dir/tovra";
  EXPECT_EQ(run_tovra(R"(launch "x")"), "error 331");
  // Refused values start nothing.
  std::string program = dir + "/tovra";
  boot_options.program_path = program.c_str();
  EXPECT_EQ(run_tovra(R"(launch {"x"})"), "error 328");
  EXPECT_EQ(run_tovra(R"(launch/as-is "x")"), "error 328");
  // No output file means the recorder was never started for the refused values.
  EXPECT_EQ(access((dir + "/tovra.out").c_str(), F_OK), -1);
}

TEST_F(ProcessNatives, RunOpensTheTargetWithTheDesktopOpener) {
  setenv("PATH", dir.c_str(), 1);
  struct {
    const char* code;
    std::vector<std::string> args;
  } cases[] = {
      {R"(run {a "b" c})", {R"(a "b" c)"}},
      {R"(run %/tmp/a%20b.txt)", {"/tmp/a b.txt"}},
      {R"(run/as http://x/?q=1&r=2 "html")", {"http://x/?q=1&r=2"}},
      {R"x(run next "$(id)")x", {"(id)"}},
  };
  for (auto& c : cases) {
    ASSERT_EQ(run_tovra(c.code), "true") << c.code;
    EXPECT_EQ(recorded("xdg-open"), c.args) << c.code;
  }
  setenv("PATH", "/nonexistent-dir", 1);
  // With no opener on PATH, run answers false instead of raising.
  EXPECT_EQ(run_tovra(R"(run "x")"), "false");
}

}  // namespace
