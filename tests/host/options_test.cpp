// The command line: every option and letter, the script and its arguments,
// the security levels options set, and the CGI import.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/options.h"

namespace {

const EditionRecord console_edition = {"tovra-command", "Command", EDITION_BOOT_DOCS, nullptr};
const EditionRecord view_edition = {"tovra-view", "View",
                                    EDITION_GRAPHICAL | EDITION_QUIET_PRESET | EDITION_BOOT_DOCS,
                                    nullptr};

// Owns an argv (program name first) for the parser to point into.
struct CommandLine {
  // Owns the argument strings. argv points into their buffers, so no word may be added after argv
  // is built, or a reallocation could move them.
  std::vector<std::string> words;
  std::vector<char*> argv;
  // Filled once by parse_command_line in the constructor. Every test reads its results from here.
  BootOptions opts;

  // The program name is pushed first, so positions in opts count from it. For example, {"-s",
  // "script.r"} gives the script index 2, not 1.
  CommandLine(const std::vector<const char*>& args, const EditionRecord* ed = &console_edition) {
    words.push_back("tovra");
    for (const char* a : args) words.push_back(a);
    // Pointers are taken only after the last push_back. Growing the vector moves the strings, and
    // short strings then change their data address.
    for (auto& w : words) argv.push_back(w.data());
    // The null entry ends argv as a real main would receive it. The count handed to the parser
    // excludes it.
    argv.push_back(nullptr);
    // argc includes the program name. So three arguments give an argc of 4, as the ProgramPath
    // test expects.
    parse_command_line((int)words.size(), argv.data(), &opts, ed);
  }
  // Uses at(), so a bad index throws instead of reading past the end. Index 0 is "tovra".
  std::string arg(int i) const { return words.at(i); }
};

// A default-constructed policy is the baseline the parser must leave in place whenever no security
// option takes effect.
const BootSecurity default_security;

// Compares net, library, shell, registry, envr and file one by one. A field outside these six
// would not affect the result.
bool same_security(const BootSecurity& a, const BootSecurity& b) {
  return a.net == b.net && a.library == b.library && a.shell == b.shell &&
         a.registry == b.registry && a.envr == b.envr && a.file == b.file;
}

// Takes opts by non-const reference because set_script_args changes it. When there is no script,
// the index is reset to 0 (see the bare "--" tests).
std::vector<std::string> args_of(BootOptions& opts, std::string* joined = nullptr) {
  ScriptArgs sa;
  set_script_args(&opts, &sa);
  // The joined text is copied out only when the caller asks for it. Callers seed it with "junk" to
  // prove it gets overwritten with "".
  if (joined) *joined = sa.joined;
  return std::vector<std::string>(sa.args.begin(), sa.args.end());
}

}  // namespace

// ---- flags -----------------------------------------------------------------

struct FlagCase {
  std::vector<const char*> args;
  uint32_t flags;
};

TEST(CommandLine, OptionsSetTheirFlags) {
  // Each case parses from scratch and expects the whole flag word exactly. In "-qwx" the unknown x
  // adds BOOT_HELP while q and w still apply. "+q" after "-c" clears only the quiet bit. "-l",
  // "--secure-cmd", "-", "+" and "+x" set no flag.
  const FlagCase cases[] = {
      {{}, 0},
      {{"--nowindow"}, BOOT_NOWINDOW},
      {{"--NoWindow"}, BOOT_NOWINDOW},
      {{"--quiet"}, BOOT_QUIET},
      {{"--cgi"}, BOOT_CGI | BOOT_QUIET | BOOT_NOWINDOW},
      {{"--trace"}, BOOT_TRACE},
      {{"--noinstall"}, BOOT_NOINSTALL},
      {{"--no-install"}, BOOT_NOINSTALL},
      {{"--reinstall"}, BOOT_REINSTALL},
      {{"--uninstall"}, BOOT_UNINSTALL},
      {{"--no-restart"}, BOOT_NO_RESTART},
      {{"--noviewtop"}, BOOT_NOVIEWTOP},
      {{"--secure", "throw"}, BOOT_SECURE_GIVEN},
      {{"--secure-cmd"}, 0},
      {{"--frob"}, BOOT_HELP},
      {{"--\rjunk"}, 0},
      {{"-c"}, BOOT_CGI | BOOT_QUIET | BOOT_NOWINDOW},
      {{"-i"}, BOOT_NOINSTALL},
      {{"-l"}, 0},
      {{"-q"}, BOOT_QUIET},
      {{"-s"}, BOOT_SECURE_GIVEN},
      {{"-t"}, BOOT_TRACE},
      {{"-u"}, BOOT_UNINSTALL},
      {{"-v"}, BOOT_NOVIEWTOP},
      {{"-w"}, BOOT_NOWINDOW},
      {{"-\r"}, 0},
      {{"-x"}, BOOT_HELP},
      {{"-qwx"}, BOOT_QUIET | BOOT_NOWINDOW | BOOT_HELP},
      {{"-qws"}, BOOT_QUIET | BOOT_NOWINDOW | BOOT_SECURE_GIVEN},
      {{"-"}, 0},
      {{"+i"}, BOOT_REINSTALL},
      {{"-q", "+q"}, 0},
      {{"-c", "+q"}, BOOT_CGI | BOOT_NOWINDOW},
      {{"+s"}, BOOT_SECURE_GIVEN},
      {{"+x"}, 0},
      {{"+"}, 0},
      {{"--trace", "-q", "+i", "--uninstall"}, BOOT_TRACE | BOOT_QUIET | BOOT_REINSTALL | BOOT_UNINSTALL},
  };
  for (const auto& c : cases) {
    // Spells out the arguments so a failing case can be identified in the test output.
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    CommandLine cl(c.args);
    EXPECT_EQ(cl.opts.flags, c.flags) << "arguments: " << shown;
    // None of these arguments is a plain word or bare "--", so no script is ever found.
    EXPECT_EQ(cl.opts.script_index, 0) << "arguments: " << shown;
  }
}

TEST(CommandLine, ViewEditionsStartQuietAndOnlyPlusQClearsIt) {
  // The quiet preset of the view edition applies before the arguments are read. An empty command
  // line is therefore already quiet, and only "+q" clears it.
  EXPECT_EQ(CommandLine({}, &view_edition).opts.flags, (uint32_t)BOOT_QUIET);
  EXPECT_EQ(CommandLine({"+q"}, &view_edition).opts.flags, 0u);
  EXPECT_EQ(CommandLine({}, &console_edition).opts.flags, 0u);
}

TEST(CommandLine, ProgramPathIsArgvZeroAndRecordStartsFresh) {
  CommandLine cl({"-q", "--do", "x"});
  EXPECT_STREQ(cl.opts.program_path, "tovra");
  // Program name plus "-q", "--do" and "x" make 4.
  EXPECT_EQ(cl.opts.argc, 4);
  // A second parse forgets the first.
  char prog[] = "again";
  char* argv[] = {prog, nullptr};
  // Reuses the same record on purpose: flags, texts and program_path must all be reset, not kept
  // from the earlier parse.
  parse_command_line(1, argv, &cl.opts, &console_edition);
  EXPECT_EQ(cl.opts.flags, 0u);
  EXPECT_EQ(cl.opts.do_text, nullptr);
  EXPECT_STREQ(cl.opts.program_path, "again");
}

TEST(CommandLine, FindProgramPathReadsProc) {
  // The fallback is not expected here. The result must be an absolute path naming the running test
  // binary.
  const char* p = find_program_path("fallback");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], '/');
  EXPECT_NE(std::string(p).find("unit_"), std::string::npos) << p;
}

// ---- texts -----------------------------------------------------------------

TEST(CommandLine, TextOptionsTakeTheNextArgument) {
  // Each text option consumes the argument after it as its value. No flag is set, and no value is
  // mistaken for the script.
  CommandLine cl({"--do", "print 1", "--link", "http://a/", "--server", "srv", "--version", "1.2.3"});
  EXPECT_STREQ(cl.opts.do_text, "print 1");
  EXPECT_STREQ(cl.opts.link_text, "http://a/");
  EXPECT_STREQ(cl.opts.server_text, "srv");
  EXPECT_STREQ(cl.opts.version_text, "1.2.3");
  EXPECT_EQ(cl.opts.flags, 0u);
  EXPECT_EQ(cl.opts.script_index, 0);
}

TEST(CommandLine, OptionValueMayLookLikeAnOption) {
  // "-q" becomes the --do text, not the quiet flag. The next plain word, x.r, is then the script
  // at index 3.
  CommandLine cl({"--do", "-q", "x.r"});
  EXPECT_STREQ(cl.opts.do_text, "-q");
  EXPECT_EQ(cl.opts.flags, 0u);
  EXPECT_EQ(cl.opts.script_index, 3);
}

TEST(CommandLine, OptionMissingItsValueIsIgnored) {
  // With nothing left after the option, it is dropped silently. The earlier "-q" still counts, and
  // texts, script and security stay unset.
  for (const char* opt : {"--do", "--link", "--server", "--version", "--secure", "--script"}) {
    CommandLine cl({"-q", opt});
    EXPECT_EQ(cl.opts.flags, (uint32_t)BOOT_QUIET) << opt;
    EXPECT_EQ(cl.opts.script_index, 0) << opt;
    EXPECT_EQ(cl.opts.do_text, nullptr) << opt;
    EXPECT_EQ(cl.opts.version_text, nullptr) << opt;
    EXPECT_TRUE(same_security(cl.opts.security, default_security)) << opt;
  }
}

TEST(CommandLine, LastTextOptionWins) {
  // A repeated text option replaces the earlier value rather than joining onto it.
  CommandLine cl({"--do", "a", "--do", "b"});
  EXPECT_STREQ(cl.opts.do_text, "b");
}

// ---- the script and its arguments ------------------------------------------

TEST(CommandLine, FirstPlainArgumentIsTheScriptAndStopsParsing) {
  CommandLine cl({"-s", "script.r", "a", "b"});
  EXPECT_EQ(cl.opts.script_index, 2);
  EXPECT_EQ(cl.opts.flags, (uint32_t)BOOT_SECURE_GIVEN);
  // "-s" allows net and sets the file policy 0x111. Flags show only that a security option was
  // given.
  EXPECT_EQ(cl.opts.security.net, BOOT_LEVEL_ALLOW);
  EXPECT_EQ(cl.opts.security.file, 0x111);
  std::string joined;
  EXPECT_EQ(args_of(cl.opts, &joined), (std::vector<std::string>{"a", "b"}));
  // Arguments after the script are joined with single spaces. Reading them leaves a found script's
  // index unchanged.
  EXPECT_EQ(joined, "a b");
  EXPECT_EQ(cl.opts.script_index, 2);
}

TEST(CommandLine, OptionsAfterTheScriptBelongToTheScript) {
  // Parsing stops at the script, so "-q", the unknown "--frob" and "--do" set nothing. They are
  // all passed on to the script verbatim.
  CommandLine cl({"x.r", "-q", "--frob", "--do", "y"});
  EXPECT_EQ(cl.opts.flags, 0u);
  EXPECT_EQ(cl.opts.do_text, nullptr);
  EXPECT_EQ(args_of(cl.opts), (std::vector<std::string>{"-q", "--frob", "--do", "y"}));
}

TEST(CommandLine, DoubleDashRightAfterTheScriptIsSkipped) {
  // Only the "--" directly after the script is dropped. A later "--" is an ordinary argument.
  CommandLine cl({"x.r", "--", "a", "--"});
  EXPECT_EQ(args_of(cl.opts), (std::vector<std::string>{"a", "--"}));
  CommandLine only({"x.r", "--"});
  std::string joined = "junk";
  EXPECT_TRUE(args_of(only.opts, &joined).empty());
  EXPECT_EQ(joined, "");
}

TEST(CommandLine, NoArgumentsMeansNone) {
  CommandLine cl({"x.r"});
  std::string joined = "junk";
  EXPECT_TRUE(args_of(cl.opts, &joined).empty());
  EXPECT_EQ(joined, "");
  CommandLine none({"-q"});
  EXPECT_TRUE(args_of(none.opts).empty());
  EXPECT_EQ(none.opts.script_index, 0);
}

TEST(CommandLine, BareDoubleDashMeansNoScriptButArguments) {
  // A bare "--" with no script leaves the index on the "--" itself. script_reference reports no
  // script there, and set_script_args then resets the index to 0.
  CommandLine cl({"--", "a", "b"});
  EXPECT_EQ(cl.opts.script_index, 1);
  EXPECT_EQ(script_reference(cl.opts).kind, SCRIPT_NONE);
  EXPECT_EQ(args_of(cl.opts), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(cl.opts.script_index, 0);
}

TEST(CommandLine, OptionsAmongArgumentsAfterDoubleDashAreStillRead) {
  // Unlike a script, a bare "--" does not stop option parsing. "-q" and "--trace" take effect and
  // are also handed on as arguments.
  CommandLine cl({"--", "a", "-q", "b", "--trace"});
  EXPECT_EQ(cl.opts.flags, (uint32_t)(BOOT_QUIET | BOOT_TRACE));
  EXPECT_EQ(args_of(cl.opts), (std::vector<std::string>{"a", "-q", "b", "--trace"}));
}

TEST(CommandLine, DoubleDashAfterOptionsAndADoubleDashRightAfterIt) {
  // The first "--" comes after an option. The second, directly after it, is skipped like the one
  // after a script, so only "x" remains.
  CommandLine cl({"-q", "--", "--", "x"});
  EXPECT_EQ(cl.opts.flags, (uint32_t)BOOT_QUIET);
  // The second bare "--" moves the index; the arguments follow it.
  EXPECT_EQ(args_of(cl.opts), (std::vector<std::string>{"x"}));
  EXPECT_EQ(cl.opts.script_index, 0);
}

TEST(CommandLine, ScriptOptionTakesTheNextArgumentEvenIfItLooksLikeAnOption) {
  // --script forces the next argument to be the script, even one starting with "-". Here "-q"
  // stays the script text and sets no flag.
  CommandLine cl({"--do", "print 1", "--script", "x.r", "y"});
  EXPECT_STREQ(cl.opts.do_text, "print 1");
  EXPECT_EQ(cl.opts.script_index, 4);
  EXPECT_EQ(args_of(cl.opts), (std::vector<std::string>{"y"}));
  CommandLine odd({"--script", "-q", "z"});
  EXPECT_EQ(odd.opts.script_index, 2);
  EXPECT_EQ(odd.opts.flags, 0u);
  EXPECT_STREQ(script_reference(odd.opts).text, "-q");
}

struct ScriptCase {
  const char* arg;
  ScriptKind kind;
  const char* text;
};

TEST(CommandLine, ScriptIsAUrlAFileOrALocalPath) {
  // Only "http:" and "ftp:" prefixes, in any letter case, make a URL; "Ftp:x" shows nothing more
  // is checked. "https" is a local path. A leading "%" marks a file and is stripped, so "%" alone
  // gives an empty file name.
  const ScriptCase cases[] = {
      {"http://example.com/a.r", SCRIPT_URL, "http://example.com/a.r"},
      {"HTTP://example.com/a.r", SCRIPT_URL, "HTTP://example.com/a.r"},
      {"ftp://host/a.r", SCRIPT_URL, "ftp://host/a.r"},
      {"Ftp:x", SCRIPT_URL, "Ftp:x"},
      {"%dir/a.r", SCRIPT_FILE, "dir/a.r"},
      {"%/abs/a%20b.r", SCRIPT_FILE, "/abs/a%20b.r"},
      {"%", SCRIPT_FILE, ""},
      {"a.r", SCRIPT_LOCAL, "a.r"},
      {"/tmp/x y.r", SCRIPT_LOCAL, "/tmp/x y.r"},
      {"https://host/a.r", SCRIPT_LOCAL, "https://host/a.r"},
      {"httpx.r", SCRIPT_LOCAL, "httpx.r"},
  };
  for (const auto& c : cases) {
    CommandLine cl({"-q", c.arg});
    ScriptRef ref = script_reference(cl.opts);
    EXPECT_EQ(ref.kind, c.kind) << c.arg;
    EXPECT_STREQ(ref.text, c.text) << c.arg;
  }
  // No plain word after the options means no script.
  EXPECT_EQ(script_reference(CommandLine({"-q"}).opts).kind, SCRIPT_NONE);
}

// ---- security ----------------------------------------------------------------

TEST(CommandLine, SecureLevelWords) {
  const struct {
    const char* word;
    uint8_t level;
  } cases[] = {{"allow", 1}, {"ask", 2}, {"throw", 3}, {"quit", 4}, {"QUIT", 4}, {"Ask", 2}};
  for (const auto& c : cases) {
    CommandLine cl({"--secure", c.word});
    const BootSecurity& s = cl.opts.security;
    EXPECT_EQ(cl.opts.flags, (uint32_t)BOOT_SECURE_GIVEN) << c.word;
    EXPECT_EQ(s.net, c.level) << c.word;
    EXPECT_EQ(s.library, c.level) << c.word;
    EXPECT_EQ(s.shell, c.level) << c.word;
    // The file policy is derived from the level through boot_file_policy, while registry and envr
    // stay at allow.
    EXPECT_EQ(s.file, boot_file_policy(c.level)) << c.word;
    EXPECT_EQ(s.registry, BOOT_LEVEL_ALLOW) << c.word;
    EXPECT_EQ(s.envr, BOOT_LEVEL_ALLOW) << c.word;
  }
}

TEST(CommandLine, BadSecureLevelAsksForHelpAndKeepsTheDefaultPolicy) {
  // Only whole words are accepted: a prefix ("al"), a longer word ("allowed") or an empty string
  // all fall through to the help flag.
  for (const char* word : {"foo", "", "allowed", "al"}) {
    CommandLine cl({"--secure", word});
    EXPECT_EQ(cl.opts.flags, (uint32_t)BOOT_HELP) << word;
    // Not a security option given: the start-up code still applies its
    // default policy instead of leaving everything at allow.
    EXPECT_EQ(cl.opts.flags & BOOT_SECURE_GIVEN, 0u) << word;
    EXPECT_TRUE(same_security(cl.opts.security, default_security)) << word;
  }
  // A bad level does not undo a good option given before it.
  CommandLine cl({"+s", "--secure", "foo"});
  EXPECT_EQ(cl.opts.flags, (uint32_t)(BOOT_SECURE_GIVEN | BOOT_HELP));
  EXPECT_EQ(cl.opts.security.net, BOOT_LEVEL_ASK);
}

TEST(CommandLine, SecureLevelIsConsumedEvenWhenBad) {
  // The bad level word x.r is still consumed as the value of --secure, so the script is y.r at
  // index 3.
  CommandLine cl({"--secure", "x.r", "y.r"});
  EXPECT_EQ(cl.opts.script_index, 3);
}

TEST(CommandLine, SecureCmdAsksForLibraryAndShellOnly) {
  CommandLine cl({"--secure-cmd"});
  // The expected policy is the default with only library and shell raised to ask.
  BootSecurity want;
  want.library = want.shell = BOOT_LEVEL_ASK;
  EXPECT_TRUE(same_security(cl.opts.security, want));
  EXPECT_EQ(cl.opts.flags, 0u);
}

TEST(CommandLine, PlusSAsksMinusSAllows) {
  // "+s" asks for net and sets file 0x222, but leaves library at allow.
  CommandLine ask({"+s"});
  EXPECT_EQ(ask.opts.security.net, BOOT_LEVEL_ASK);
  EXPECT_EQ(ask.opts.security.file, 0x222);
  EXPECT_EQ(ask.opts.security.library, BOOT_LEVEL_ALLOW);
  // A later "-s" resets net and file to allow, while library keeps the level set by --secure.
  CommandLine allow({"--secure", "quit", "-s"});
  EXPECT_EQ(allow.opts.security.net, BOOT_LEVEL_ALLOW);
  EXPECT_EQ(allow.opts.security.file, 0x111);
  // -s leaves library and shell where --secure put them.
  EXPECT_EQ(allow.opts.security.library, BOOT_LEVEL_QUIT);
  EXPECT_EQ(allow.opts.flags, (uint32_t)BOOT_SECURE_GIVEN);
}

TEST(CommandLine, MinusLIgnoresLaterSecurityLevels) {
  // Once "-l" is seen, later "-s" is ignored, whether given separately or in the same letter
  // cluster. Even the given flag stays clear.
  CommandLine lq({"-lq", "-s"});
  EXPECT_EQ(lq.opts.flags, (uint32_t)BOOT_QUIET);
  EXPECT_TRUE(same_security(lq.opts.security, default_security));

  CommandLine ls({"-ls"});
  EXPECT_EQ(ls.opts.flags, 0u);

  // The level after --secure is still taken (so it is not the script).
  CommandLine sec({"-l", "--secure", "quit", "x.r"});
  EXPECT_EQ(sec.opts.flags, 0u);
  EXPECT_TRUE(same_security(sec.opts.security, default_security));
  EXPECT_EQ(sec.opts.script_index, 4);

  // Levels given before -l stay.
  CommandLine before({"-s", "-l", "--secure", "quit"});
  EXPECT_EQ(before.opts.flags, (uint32_t)BOOT_SECURE_GIVEN);
  EXPECT_EQ(before.opts.security.net, BOOT_LEVEL_ALLOW);
  EXPECT_EQ(before.opts.security.library, BOOT_LEVEL_ALLOW);

  // +s is not a level option that -l locks.
  CommandLine plus({"-l", "+s"});
  EXPECT_EQ(plus.opts.flags, (uint32_t)BOOT_SECURE_GIVEN);
  EXPECT_EQ(plus.opts.security.net, BOOT_LEVEL_ASK);
}

TEST(CommandLine, SecureLevelFromWordLeavesLevelsAloneOnFailure) {
  // On an unknown word the function returns false and writes nothing. On success it sets net and
  // derives file, 0x222 for ask.
  BootSecurity s;
  s.net = BOOT_LEVEL_THROW;
  EXPECT_FALSE(secure_level_from_word("nope", &s));
  EXPECT_EQ(s.net, BOOT_LEVEL_THROW);
  EXPECT_TRUE(secure_level_from_word("ask", &s));
  EXPECT_EQ(s.net, BOOT_LEVEL_ASK);
  EXPECT_EQ(s.file, 0x222);
}

// ---- CGI ---------------------------------------------------------------------

TEST(Cgi, SplitEnvPair) {
  std::string name, value;
  // Splits at the first "=" only, so the value may contain more. No "=" gives the whole text as
  // the name with an empty value, and a leading "=" gives an empty name.
  split_env_pair("A=b=c", &name, &value);
  EXPECT_EQ(name, "A");
  EXPECT_EQ(value, "b=c");
  split_env_pair("EMPTY=", &name, &value);
  EXPECT_EQ(name, "EMPTY");
  EXPECT_EQ(value, "");
  split_env_pair("NOEQUALS", &name, &value);
  EXPECT_EQ(name, "NOEQUALS");
  EXPECT_EQ(value, "");
  split_env_pair("=x", &name, &value);
  EXPECT_EQ(name, "");
  EXPECT_EQ(value, "x");
}

TEST(Cgi, ImportFillsFieldsAndOtherHeaders) {
  // Names must match exactly and in case: http_lower and XHTTP_NOT are neither fields nor headers.
  // SERVER_PORT_X does not fill server-port.
  std::vector<std::string> env = {
      "PATH=/bin",
      "REQUEST_METHOD=POST",
      "QUERY_STRING=",
      "CONTENT_TYPE=text/plain",
      "HTTP_ACCEPT=",
      "HTTP_HOST=example.com",
      "http_lower=x",
      "XHTTP_NOT=y",
      "SERVER_PORT_X=8080",
      "CONTENT_LENGTH=12",
  };
  std::vector<char*> envp;
  // A null-terminated list like the process environment, pointing into the strings of env.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  CgiEnvironment cgi;
  import_cgi_environment(&cgi, envp.data());

  // values is indexed in parallel with cgi_variables, so a field is found by its position in that
  // table. A null value means the variable was absent.
  auto field = [&](const char* name) -> const char* {
    for (int i = 0; i < CGI_VARIABLE_COUNT; i++)
      if (!strcmp(cgi_variables[i].field, name)) return cgi.values[i];
    ADD_FAILURE() << "no field " << name;
    return nullptr;
  };
  EXPECT_STREQ(field("request-method"), "POST");
  EXPECT_STREQ(field("query-string"), "");   // set but empty: a string
  EXPECT_STREQ(field("Content-Type"), "text/plain");
  EXPECT_STREQ(field("content-length"), "12");
  EXPECT_EQ(field("server-port"), nullptr);  // SERVER_PORT_X is another variable
  EXPECT_EQ(field("remote-addr"), nullptr);

  // Only HTTP_ variables that are not fields land here, in environment order. An empty value such
  // as HTTP_ACCEPT is recorded with has_value false rather than as "".
  ASSERT_EQ(cgi.other_headers.size(), 2u);
  EXPECT_EQ(cgi.other_headers[0].name, "HTTP_ACCEPT");
  EXPECT_FALSE(cgi.other_headers[0].has_value);
  EXPECT_EQ(cgi.other_headers[1].name, "HTTP_HOST");
  EXPECT_EQ(cgi.other_headers[1].value, "example.com");
  EXPECT_TRUE(cgi.other_headers[1].has_value);
}

TEST(Cgi, FieldOrderIsFixed) {
  const char* fields[] = {"server-software", "server-name", "gateway-interface", "server-protocol",
                          "server-port", "request-method", "path-info", "path-translated",
                          "script-name", "query-string", "remote-host", "remote-addr",
                          "auth-type", "remote-user", "remote-ident", "Content-Type",
                          "content-length"};
  // values is indexed by this order, so the positions of cgi_variables must not change.
  for (int i = 0; i < CGI_VARIABLE_COUNT; i++) EXPECT_STREQ(cgi_variables[i].field, fields[i]);
}
