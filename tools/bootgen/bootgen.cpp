// bootgen: turns the boot sources of src/boot/ into the generated files the
// interpreter is built with, and refuses to build a malformed boot block.
//
//   bootgen --out DIR --actions-def FILE --errors-def FILE
//           --section N FILE... (for N = 0..7, files concatenated in order)
//   bootgen --component NAME [--init ROUTINE] --out DIR FILE... (files joined in order)
//
// Writes into DIR:
//   boot_block.h     the core boot block as two CompressedBinary byte arrays
//                    (with and without documentation strings)
//   boot_consts.h    positions native code uses: built-in words (W_*), boot
//                    texts (BT_*), system and template fields (SYS_*, STD_*)
//   boot_args.h      each action's and native's frame slots by name
//                    (ARG_<routine>::<word>) and its frame size (COUNT)
//   boot_errors.def  the error list generated from the catalogue, in the
//                    ERR(code, NAME, "id") form of src/kernel/errors.def
//   native_table.cpp the core native routine table in boot block order, with
//                    a declaration of each routine (every one must be
//                    defined somewhere, or the editions do not link)
//   comp_NAME.h      (component mode) a component's native routine table and
//                    its record; the script itself goes in as bootimage's image
//
// It checks: the actions in the order of actions.def and operator lines
// that name them; natives named once each (the routine table follows their
// order); built-in words that are words; boot texts that are strings; the
// error catalogue against errors.def.  Every count it writes is counted
// from the sources, never typed here.  Any mismatch is a build error, so
// the interpreter can never start from a block it cannot use.
//
// The tokenizer here is deliberately small: it knows strings ("..." and
// {...} with ^ escapes), comments, chars, binaries, blocks and parens, and
// treats everything else as an opaque token.  That is all the checks and the
// documentation stripping need.
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/gen_output.h"

namespace {

// ---- tokens -----------------------------------------------------------------

enum Kind { OPEN_BLOCK, CLOSE_BLOCK, OPEN_PAREN, CLOSE_PAREN, STRING, OTHER };

struct Token {
  Kind kind;
  std::string text;   // source text, exactly
  bool newline;       // a line end came before it
  int line;
  std::string file;
};

[[noreturn]] void fail(const std::string& where, const std::string& msg) {
  fprintf(stderr, "bootgen: %s: %s\n", where.c_str(), msg.c_str());
  exit(1);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, "cannot read");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool is_delim(char c) {
  return isspace((unsigned char)c) || c == '[' || c == ']' || c == '(' || c == ')' || c == ';' ||
         c == '"' || c == '{' || c == '}';
}

void tokenize(const std::string& file, const std::string& src, std::vector<Token>& out) {
  size_t i = 0, n = src.size();
  int line = 1;
  bool nl = true;
  auto where = [&]() { return file + ":" + std::to_string(line); };
  while (i < n) {
    char c = src[i];
    if (c == '\n') { line++; nl = true; i++; continue; }
    if (isspace((unsigned char)c)) { i++; continue; }
    if (c == ';') { while (i < n && src[i] != '\n') i++; continue; }
    Token t{OTHER, "", nl, line, file};
    nl = false;
    size_t start = i;
    if (c == '[') { t.kind = OPEN_BLOCK; i++; }
    else if (c == ']') { t.kind = CLOSE_BLOCK; i++; }
    else if (c == '(') { t.kind = OPEN_PAREN; i++; }
    else if (c == ')') { t.kind = CLOSE_PAREN; i++; }
    else if (c == '"') {
      t.kind = STRING;
      i++;
      while (i < n && src[i] != '"') {
        if (src[i] == '\n') fail(where(), "line end inside a quoted string");
        if (src[i] == '^') i++;
        i++;
      }
      if (i >= n) fail(where(), "unterminated string");
      i++;
    } else if (c == '{') {
      t.kind = STRING;
      int depth = 0;
      while (i < n) {
        char d = src[i];
        if (d == '^') { i += 2; continue; }
        if (d == '\n') line++;
        if (d == '{') depth++;
        if (d == '}' && --depth == 0) break;
        i++;
      }
      if (i >= n) fail(where(), "unterminated {string}");
      i++;
    } else if (c == '#' && i + 1 < n && src[i + 1] == '"') {
      i += 2;   // a char: #"x", #"^x", #"^(name)"
      while (i < n && src[i] != '"') {
        if (src[i] == '^') i++;
        i++;
      }
      if (i >= n) fail(where(), "unterminated char");
      i++;
    } else if (c == '#' && i + 1 < n && src[i + 1] == '{') {
      while (i < n && src[i] != '}') i++;
      if (i >= n) fail(where(), "unterminated binary");
      i++;
    } else {
      // A word or other token; a file of the %"..." form keeps its string.
      if (c == '%' && i + 1 < n && src[i + 1] == '"') {
        i += 2;
        while (i < n && src[i] != '"') i++;
        i++;
      } else {
        while (i < n && !is_delim(src[i])) i++;
      }
    }
    t.text = src.substr(start, i - start);
    out.push_back(t);
  }
}

// ---- a parsed tree, enough to walk sections and objects ------------------------

struct Node {
  Token tok;
  std::vector<Node> kids;   // for blocks and parens
  bool is_group() const { return tok.kind == OPEN_BLOCK || tok.kind == OPEN_PAREN; }
};

void build_tree(const std::vector<Token>& toks, size_t& i, std::vector<Node>& out, Kind close) {
  while (i < toks.size()) {
    const Token& t = toks[i];
    if (t.kind == CLOSE_BLOCK || t.kind == CLOSE_PAREN) {
      if (t.kind != close) fail(t.file + ":" + std::to_string(t.line), "unbalanced " + t.text);
      i++;
      return;
    }
    Node nd{t, {}};
    i++;
    if (t.kind == OPEN_BLOCK) build_tree(toks, i, nd.kids, CLOSE_BLOCK);
    else if (t.kind == OPEN_PAREN) build_tree(toks, i, nd.kids, CLOSE_PAREN);
    out.push_back(nd);
  }
  if (close != OTHER) fail(toks.empty() ? "boot sources" : toks.back().file, "missing closing bracket");
}

std::string where_of(const Node& n) { return n.tok.file + ":" + std::to_string(n.tok.line); }
bool is_set_word(const Node& n) {
  return n.tok.kind == OTHER && n.tok.text.size() > 1 && n.tok.text.back() == ':' &&
         n.tok.text[0] != ':' && n.tok.text.find('/') == std::string::npos;
}
std::string set_word_name(const Node& n) { return n.tok.text.substr(0, n.tok.text.size() - 1); }

// ---- writing the boot text ------------------------------------------------------

// Words whose next block is a function specification.
bool spec_maker(const std::string& w) {
  static const std::set<std::string> makers = {"action", "native", "func", "function",
                                               "funct", "closure", "has", "function!"};
  return makers.count(w) != 0;
}

void emit(const std::vector<Node>& nodes, bool strip_docs, bool in_spec, std::string& out,
          const std::string& build_date) {
  for (size_t k = 0; k < nodes.size(); k++) {
    const Node& n = nodes[k];
    if (in_spec && strip_docs && n.tok.kind == STRING) continue;
    // A specification without its strings is written on one line.
    out += n.tok.newline && !(in_spec && strip_docs) ? "\n" : " ";
    if (n.is_group()) {
      bool spec = k > 0 && nodes[k - 1].tok.kind == OTHER && spec_maker(nodes[k - 1].tok.text) &&
                  n.tok.kind == OPEN_BLOCK;
      out += n.tok.kind == OPEN_BLOCK ? "[" : "(";
      emit(n.kids, strip_docs, spec, out, build_date);
      out += n.tok.kind == OPEN_BLOCK ? "]" : ")";
    } else if (n.tok.kind == OTHER && n.tok.text == "#build-date") {
      out += build_date;
    } else {
      out += n.tok.text;
    }
  }
}

std::vector<uint8_t> compressed(const std::string& text) {
  uLongf len = compressBound(text.size());
  std::vector<uint8_t> out(len + 4);
  if (compress2(out.data(), &len, (const Bytef*)text.data(), text.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
    fail("boot block", "zlib compress failed");
  out.resize(len);
  uint32_t n = (uint32_t)text.size();
  for (int b = 0; b < 4; b++) out.push_back((uint8_t)(n >> (8 * b)));
  return out;
}

void write_bytes(std::string& out, const char* name, const std::vector<uint8_t>& bytes) {
  out += "static const unsigned char " + std::string(name) + "[" + std::to_string(bytes.size()) + "] = {";
  for (size_t i = 0; i < bytes.size(); i++) {
    if (i % 16 == 0) out += "\n  ";
    out += std::to_string(bytes[i]) + ",";
  }
  out += "\n};\n";
}

// The output file, written only when its content changed.
void write_output(const std::string& path, const std::string& text) {
  if (!write_if_changed(path, text)) fail(path, "cannot write");
}

// C identifier fragment for a word: upper case, '-' -> '_', '?' -> 'Q', ...
std::string c_name(const std::string& w, bool upper) {
  if (w == "-") return upper ? "DASH" : "dash";
  if (w == "|") return upper ? "BAR" : "bar";
  std::string r;
  for (char c : w) {
    if (c == '-') r += '_';
    else if (c == '?') r += upper ? "Q" : "q";
    else if (c == '~') r += "_t";
    else if (c == '*') r += upper ? "_P" : "_p";
    else if (c == '!') r += upper ? "X" : "x";
    else if (c == '+') r += upper ? "_PLUS" : "_plus";
    else if (c == '=') r += upper ? "_EQ" : "_eq";
    else if (isalnum((unsigned char)c) || c == '_') r += upper ? (char)toupper((unsigned char)c) : c;
    else fail("word " + w, "has no C name");
  }
  return r;
}

// ---- argument slots ---------------------------------------------------------
// Routines read their frame by slot.  For each native and action the build
// writes a namespace ARG_<routine> naming every slot of its spec in frame
// order (arguments, refinements and refinement arguments alike) and COUNT,
// the frame size:
//   namespace ARG_find { constexpr int series = 0, value = 1, part = 2, ..., COUNT = 15; }
// A slot's name is its word as c_name(word, false) spells it ('-' -> '_',
// '?' -> 'q', '!' -> 'x', '*' -> '_p', '+' -> '_plus', '=' -> '_eq',
// '~' -> '_t'); a name that is a C++ keyword gets a trailing '_' (case_,
// return_).  The namespace is ARG_ + c_name(routine, false), as N_ names it.

bool cpp_reserved(const std::string& w) {
  static const std::set<std::string> words = {
      "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
      "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
      "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
      "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
      "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
      "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
      "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
      "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
      "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
      "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
      "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
  return words.count(w) != 0;
}

// The frame slots of a spec block: one per word, lit-word, get-word or
// refinement, in order; strings, type blocks and numbers take none.
std::vector<std::string> spec_slots(const Node& spec) {
  std::vector<std::string> slots;
  for (const Node& n : spec.kids) {
    if (n.tok.kind != OTHER) continue;
    std::string w = n.tok.text;
    if (w.empty()) continue;
    if (w[0] == '\'' || w[0] == ':' || w[0] == '/') w = w.substr(1);
    if (w.empty() || isdigit((unsigned char)w[0]) ||
        ((w[0] == '-' || w[0] == '+') && w.size() > 1 && isdigit((unsigned char)w[1])))
      continue;
    if (w.back() == ':') fail(where_of(n), "a set-word in a function spec");
    slots.push_back(w);
  }
  return slots;
}

// "name: maker [spec]" of a section, with its spec block.
std::vector<std::pair<std::string, const Node*>> specs(const std::vector<Node>& sec, const char* maker) {
  std::vector<std::pair<std::string, const Node*>> out;
  for (size_t k = 0; k + 2 < sec.size(); k++)
    if (is_set_word(sec[k]) && sec[k + 1].tok.text == maker && sec[k + 2].tok.kind == OPEN_BLOCK)
      out.push_back({set_word_name(sec[k]), &sec[k + 2]});
  return out;
}

std::string arg_names(const std::vector<std::pair<std::string, const Node*>>& routines) {
  std::string out;
  for (auto& [name, spec] : routines) {
    std::vector<std::string> slots = spec_slots(*spec);
    std::set<std::string> seen;
    out += "namespace ARG_" + c_name(name, false) + " { constexpr int ";
    for (size_t k = 0; k < slots.size(); k++) {
      std::string id = c_name(slots[k], false);
      if (cpp_reserved(id)) id += "_";
      if (!seen.insert(id).second) fail(where_of(*spec), name + " has two slots named " + id);
      out += id + " = " + std::to_string(k) + ", ";
    }
    out += "COUNT = " + std::to_string(slots.size()) + "; }\n";
  }
  return out;
}

// ---- checks -------------------------------------------------------------------

struct DefEntry {
  int number;
  std::string name, word;
};

// The lines of a .def list that start with `macro(`.
std::vector<DefEntry> read_def(const std::string& path, const char* macro) {
  std::vector<DefEntry> out;
  std::istringstream in(read_file(path));
  std::string line, m = std::string(macro) + "(";
  while (std::getline(in, line)) {
    if (line.compare(0, m.size(), m) != 0) continue;
    int num = 0;
    char name[128], word[128];
    std::string rest = line.substr(m.size());
    if (sscanf(rest.c_str(), " %d , %127[A-Z0-9_] , \"%127[^\"]\"", &num, name, word) != 3)
      fail(path, "cannot read line: " + line);
    out.push_back({num, name, word});
  }
  return out;
}

// "name: action [" / "name: native [" lines of a section.
std::vector<std::string> definitions(const std::vector<Node>& sec, const char* maker) {
  std::vector<std::string> names;
  for (size_t k = 0; k + 1 < sec.size(); k++) {
    if (!is_set_word(sec[k]) || sec[k + 1].tok.text != maker) continue;
    if (k + 2 >= sec.size() || sec[k + 2].tok.kind != OPEN_BLOCK)
      fail(where_of(sec[k]), std::string(maker) + " without a spec block");
    names.push_back(set_word_name(sec[k]));
  }
  return names;
}

// Fields of `name: make object! [...]` blocks: set-words at the block's own
// level, in order, after self.
struct ObjectInfo {
  std::vector<std::string> fields;
  std::map<std::string, const Node*> objects;   // field -> its object body
};

ObjectInfo object_fields(const std::vector<Node>& body) {
  ObjectInfo info;
  for (size_t k = 0; k < body.size(); k++) {
    if (!is_set_word(body[k])) continue;
    std::string f = set_word_name(body[k]);
    info.fields.push_back(f);
    if (k + 3 < body.size() && body[k + 1].tok.text == "make" && body[k + 2].tok.text == "object!" &&
        body[k + 3].tok.kind == OPEN_BLOCK)
      info.objects[f] = &body[k + 3];
  }
  return info;
}


// A component script: its text goes in compressed, as it is written (the
// loader reads it with the full scanner).  The native routines are found
// from the `name: native [` lines in order, so the routine table cannot
// drift from the script.  A script of several files is their text joined
// in order; each file must be whole (no block open across its end), and
// only the first may carry the header, as a later one would run as code.
bool starts_headed(const std::string& src) {
  static const char product[] = "tovra";
  bool headed = src.size() > 6;
  for (int i = 0; headed && i < 5; i++) headed = tolower((unsigned char)src[i]) == product[i];
  return headed && src.find('[') != std::string::npos;
}

bool token_header(const std::vector<Token>& toks) {
  if (toks.size() < 2 || toks[1].kind != OPEN_BLOCK) return false;
  std::string w = toks[0].text;
  for (auto& c : w) c = (char)tolower((unsigned char)c);
  return w == "tovra";
}

// The component's record, compiled wherever its routines are (the file that
// includes this header), so it sits in their layer.  The image it names is
// the one bootimage scanned from the same script.
std::string component_record(const std::string& id, const std::string& ID, const std::string& init) {
  std::string out = "#include \"boot_images.h\"\n#include \"kernel/boot.h\"\n";
  if (!init.empty()) out += "bool " + init + "();\n";
  out += "static const ComponentEntry comp_" + id + "_component = {\n    sizeof comp_" + id + "_image, COMP_" + ID +
         "_NATIVE_COUNT, comp_" + id + "_image, comp_" + id + "_natives, " + (init.empty() ? "nullptr" : init) +
         ",\n};\n";
  return out;
}

int component_main(int argc, char** argv) {
  std::string name, out_dir, init;
  std::vector<std::string> files;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) out_dir = argv[++i];
    else if (a == "--init" && i + 1 < argc) init = argv[++i];
    else if (name.empty()) name = a;
    else files.push_back(a);
  }
  if (name.empty() || files.empty() || out_dir.empty())
    fail("command line", "usage: bootgen --component NAME [--init ROUTINE] --out DIR FILE...");
  std::vector<std::string> parts;
  std::vector<Node> tree;
  for (auto& file : files) {
    parts.push_back(read_file(file));
    bool first = parts.size() == 1;
    if (first && !starts_headed(parts.back())) fail(file, "a component script starts with a Tovra header");
    std::vector<Token> toks;
    tokenize(file, parts.back(), toks);   // catches unterminated strings and the like
    if (!first && token_header(toks)) fail(file, "only the first file of a component carries the header");
    size_t at = 0;
    build_tree(toks, at, tree, OTHER);
  }
  std::string from;
  for (auto& f : files) from += (from.empty() ? "" : ", ") + f.substr(f.rfind('/') + 1);
  std::vector<std::string> natives = definitions(tree, "native");

  std::string id = c_name(name, false), ID = c_name(name, true);
  std::string out = "// Generated from " + from +
                    " by tools/bootgen. Do not edit.\n// The component's native routines in order "
                    "and its record.\n#pragma once\n#include \"kernel/core.h\"\n\n";
  for (auto& n : natives) out += "Cell* N_" + c_name(n, false) + "(Cell* args, Pos* pos);\n";
  out += arg_names(specs(tree, "native"));
  out += "enum { COMP_" + ID + "_NATIVE_COUNT = " + std::to_string(natives.size()) + " };\n";
  out += "static const NativeFn comp_" + id + "_natives[] = {";
  if (natives.empty()) out += "nullptr";
  for (size_t k = 0; k < natives.size(); k++) out += (k ? ", N_" : "N_") + c_name(natives[k], false);
  out += "};\n";
  out += component_record(id, ID, init);
  write_output(out_dir + "/comp_" + id + ".h", out);
  return 0;
}

// ---- the core boot block --------------------------------------------------------

// The core mode's command line and the sections it names, read and parsed.
struct BootSources {
  std::string out_dir, actions_def, errors_def;
  std::vector<std::string> files[8];
  std::vector<Node> sections[8];
};

BootSources read_boot_sources(int argc, char** argv) {
  BootSources b;
  std::string &out_dir = b.out_dir, &actions_def = b.actions_def, &errors_def = b.errors_def;
  auto& sections = b.sections;
  auto& files = b.files;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) out_dir = argv[++i];
    else if (a == "--actions-def" && i + 1 < argc) actions_def = argv[++i];
    else if (a == "--errors-def" && i + 1 < argc) errors_def = argv[++i];
    else if (a == "--section" && i + 1 < argc) {
      int s = atoi(argv[++i]);
      if (s < 0 || s > 7) fail("command line", "section number out of range");
      while (i + 1 < argc && argv[i + 1][0] != '-') files[s].push_back(argv[++i]);
    } else fail("command line", "unknown argument " + a);
  }
  if (out_dir.empty() || actions_def.empty() || errors_def.empty())
    fail("command line", "--out, --actions-def and --errors-def are required");

  for (int s = 0; s < 8; s++) {
    if (files[s].empty()) fail("command line", "section " + std::to_string(s) + " has no files");
    for (auto& f : files[s]) {
      std::vector<Token> toks;
      tokenize(f, read_file(f), toks);
      size_t i = 0;
      build_tree(toks, i, sections[s], OTHER);
    }
  }
  return b;
}

// Section 0: the actions in the order of actions.def, and operator lines
// that name them.  actions.def lists the boot block's actions as ACT lines,
// the port actions (no action values) as PORT_ACT lines after them.
void check_actions(const BootSources& b) {
  auto& sections = b.sections;
  auto& files = b.files;
  auto& actions_def = b.actions_def;
  auto acts = read_def(actions_def, "ACT");
  auto anames = definitions(sections[0], "action");
  for (size_t k = 0; k < anames.size() && k < acts.size(); k++) {
    if (acts[k].number != (int)k + 1 || acts[k].word != anames[k])
      fail(files[0][0], "action " + std::to_string(k + 1) + " is " + anames[k] + " but actions.def says " +
                            acts[k].word);
  }
  if (anames.size() != acts.size())
    fail(files[0][0], "defines " + std::to_string(anames.size()) + " actions, actions.def lists " +
                          std::to_string(acts.size()));
  std::set<std::string> action_words(anames.begin(), anames.end());
  for (size_t k = 0; k < sections[0].size(); k++) {
    const Node& n = sections[0][k];
    if (n.tok.kind != OTHER || n.tok.text != "infix") continue;
    if (k + 2 >= sections[0].size() || sections[0][k + 1].tok.kind != STRING)
      fail(where_of(n), "an operator line is infix \"name\" action");
    if (!action_words.count(sections[0][k + 2].tok.text))
      fail(where_of(n), "operator " + sections[0][k + 1].tok.text + " names no action: " +
                            sections[0][k + 2].tok.text);
  }
}

// Section 1: natives, named once each; their order is the routine table's.
std::vector<std::string> check_natives(const BootSources& b) {
  auto& sections = b.sections;
  auto& files = b.files;
  auto nnames = definitions(sections[1], "native");
  {
    std::set<std::string> seen;
    for (auto& n : nnames)
      if (!seen.insert(c_name(n, false)).second) fail(files[1][0], "native " + n + " is defined twice");
  }
  return nnames;
}

// Sections 4 and 5: built-in words are words, boot texts strings or
// set-words (the names of their groups).
void check_words_and_texts(const BootSources& b) {
  auto& sections = b.sections;
  for (auto& n : sections[4])
    if (n.tok.kind != OTHER) fail(where_of(n), "built-in words must be words");
  for (auto& n : sections[5])
    if (n.tok.kind != STRING && !is_set_word(n)) fail(where_of(n), "boot texts are strings or set-words");
}

// Section 3: the system object, which must hold the error catalogue and
// the templates.
ObjectInfo system_object(const BootSources& b) {
  auto& sections = b.sections;
  auto& files = b.files;
  const Node* sys = nullptr;
  for (size_t k = 0; k + 3 < sections[3].size(); k++)
    if (is_set_word(sections[3][k]) && set_word_name(sections[3][k]) == "system") sys = &sections[3][k + 3];
  if (!sys) fail(files[3][0], "no system object");
  ObjectInfo sysinfo = object_fields(sys->kids);
  if (!sysinfo.objects.count("error") || !sysinfo.objects.count("standard"))
    fail(files[3][0], "system object lacks error or standard");
  return sysinfo;
}

// The error list generated from the catalogue, which must agree with
// errors.def entry by entry.
std::string error_list(const BootSources& b, ObjectInfo& sysinfo) {
  auto& files = b.files;
  auto& errors_def = b.errors_def;
  std::string errs =
      "// Generated from src/boot/system.r (the error catalogue). Do not edit.\n"
      "// ERR(code, NAME, \"id\"): code = category base + id position.\n";
  std::vector<DefEntry> generated;
  {
    const Node* cat = sysinfo.objects["error"];
    ObjectInfo ci = object_fields(cat->kids);
    static const char* const categories[] = {"throw", "note",  "syntax", "script",   "math",
                                             "access", "command", "resv700", "user", "internal"};
    if (ci.fields.size() != 10) fail(files[3][0], "the error catalogue must have 10 categories");
    std::set<std::string> used;
    for (int c = 0; c < 10; c++) {
      if (ci.fields[c] != categories[c])
        fail(files[3][0], "error category " + std::to_string(c + 1) + " must be " + categories[c]);
      if (!ci.objects.count(ci.fields[c])) {
        if (ci.fields[c] == "resv700") continue;
        fail(files[3][0], "error category " + ci.fields[c] + " is not an object");
      }
      const Node* body = ci.objects[ci.fields[c]];
      ObjectInfo ids = object_fields(body->kids);
      if (ids.fields.size() < 2 || ids.fields[0] != "code" || ids.fields[1] != "type")
        fail(where_of(*body), "category " + ci.fields[c] + " must start with code: and type:");
      // The code value follows "code:".
      const auto& kids = body->kids;
      if (kids.size() < 2 || atoi(kids[1].tok.text.c_str()) != c * 100)
        fail(where_of(*body), "category " + ci.fields[c] + " must have code " + std::to_string(c * 100));
      for (size_t k = 2; k < ids.fields.size(); k++) {
        std::string id = ids.fields[k];
        std::string name = c_name(id, true);
        if (used.count(name)) name = c_name(ci.fields[c], true) + "_" + name;
        used.insert(name);
        int code = c * 100 + (int)(k - 2);
        generated.push_back({code, name, id});
        errs += "ERR(" + std::to_string(code) + ", " + name + ", \"" + id + "\")\n";
      }
    }
  }
  auto errdef = read_def(errors_def, "ERR");
  if (errdef.size() != generated.size())
    fail(errors_def, "lists " + std::to_string(errdef.size()) + " errors, the catalogue " +
                         std::to_string(generated.size()));
  for (size_t k = 0; k < generated.size(); k++) {
    const auto &g = generated[k], &d = errdef[k];
    if (g.number != d.number || g.name != d.name || g.word != d.word)
      fail(errors_def, "entry " + std::to_string(k + 1) + " is ERR(" + std::to_string(d.number) + ", " + d.name +
                           ") but the catalogue gives ERR(" + std::to_string(g.number) + ", " + g.name + ")");
  }
  return errs;
}

// Boot texts (section 5): each group's position (BT_GROUP) and each text's,
// named by its group and the first words of the text (BT_GROUP_WORDS), and
// each text itself (BT_GROUP_WORDS_TEXT) for lines printed where the boot
// block may not be loaded.
std::string boot_text_names(const std::vector<Node>& texts) {
  enum { NAME_WORDS = 6 };
  std::string out = "// Boot texts (section 5): groups and the texts by position.\nenum BootText {\n";
  std::string literals, group;
  std::set<std::string> seen;
  for (size_t k = 0; k < texts.size(); k++) {
    const Node& n = texts[k];
    std::string id;
    if (is_set_word(n)) {
      group = c_name(set_word_name(n), true);
      id = "BT_" + group;
    } else {
      std::string body = n.tok.text.substr(1, n.tok.text.size() - 2), words;
      int count = 0;
      for (size_t i = 0; i < body.size() && count < NAME_WORDS;) {
        if (!isalnum((unsigned char)body[i])) { i++; continue; }
        words += '_';
        for (; i < body.size() && isalnum((unsigned char)body[i]); i++) words += (char)toupper((unsigned char)body[i]);
        count++;
      }
      if (group.empty() || words.empty()) fail(where_of(n), "a boot text needs a group and a word");
      id = "BT_" + group + words;
      std::string lit;
      for (char c : body) {
        if (c == '^' || c == '\\' || c == '"') fail(where_of(n), "boot texts hold no escapes");
        lit += c;
      }
      literals += "#define " + id + "_TEXT \"" + lit + "\"\n";
    }
    if (!seen.insert(id).second) fail(where_of(n), "two boot texts have the name " + id);
    out += "  " + id + " = " + std::to_string(k) + ",\n";
  }
  return out + "};\n\n" + literals;
}

// Positions native code uses: counts, built-in words, boot texts, and the
// fields of system, its objects and the standard templates.
std::string constants(const BootSources& b, ObjectInfo& sysinfo) {
  auto& sections = b.sections;
  std::string consts =
      "// Generated from src/boot/*.r by tools/bootgen. Do not edit.\n"
      "// Positions native code uses to find boot block data.\n#pragma once\n\n";
  consts += "enum { BUILTIN_WORD_COUNT = " + std::to_string(sections[4].size()) +
            ", BOOT_TEXT_COUNT = " + std::to_string(sections[5].size()) + " };\n\n";
  consts += "// Built-in words (section 4): the position of each word's first appearance.\n";
  consts += "enum BuiltinWord {\n";
  {
    std::set<std::string> seen;
    for (size_t k = 0; k < sections[4].size(); k++) {
      const Node& n = sections[4][k];
      std::string w = n.tok.text;
      std::string id = is_set_word(n) ? "WG_" + c_name(set_word_name(n), true) : "W_" + c_name(w, true);
      if (seen.count(id)) continue;
      seen.insert(id);
      consts += "  " + id + " = " + std::to_string(k) + ",\n";
    }
  }
  consts += "};\n\n" + boot_text_names(sections[5]);
  consts += "\n// Fields of system (slot 0 is self).\nenum SystemField {\n";
  for (size_t k = 0; k < sysinfo.fields.size(); k++)
    consts += "  SYS_" + c_name(sysinfo.fields[k], true) + " = " + std::to_string(k + 1) + ",\n";
  consts += "};\n";
  for (auto& [obj, node] : sysinfo.objects) {
    if (obj == "error") continue;
    ObjectInfo oi = object_fields(node->kids);
    std::string pre = obj == "standard" ? "STD_" : "SYS_" + c_name(obj, true) + "_";
    if (!oi.fields.empty()) {   // an empty enum declares nothing (system/schemes)
      consts += "\n// Fields of system/" + obj + ".\nenum {\n";
      for (size_t k = 0; k < oi.fields.size(); k++)
        consts += "  " + pre + c_name(oi.fields[k], true) + " = " + std::to_string(k + 1) + ",\n";
      consts += "};\n";
    }
    if (obj == "standard") {
      for (auto& [t, tnode] : oi.objects) {
        ObjectInfo ti = object_fields(tnode->kids);
        if (ti.fields.empty()) continue;
        consts += "\n// Fields of system/standard/" + t + ".\nenum {\n";
        for (size_t k = 0; k < ti.fields.size(); k++)
          consts += "  STDF_" + c_name(t, true) + "_" + c_name(ti.fields[k], true) + " = " + std::to_string(k + 1) +
                    ",\n";
        consts += "};\n";
      }
    }
  }
  return consts;
}

// The core native routines in boot block order, each declared.
std::string native_table(const std::vector<std::string>& nnames) {
  const size_t native_count = nnames.size();
  std::string table =
      "// Generated from src/boot/natives.r by tools/bootgen. Do not edit.\n"
      "// The core native routines in the order the boot block declares them.\n"
      "// Every routine must be defined once, so a name that is slightly off\n"
      "// fails to link.\n"
      "#include \"natives/core_natives.h\"\n\n";
  for (auto& n : nnames) table += "Cell* N_" + c_name(n, false) + "(Cell* args, Pos* pos);\n";
  std::string count = std::to_string(native_count);
  table += "\nconst NativeFn core_native_table[" + count + "] = {\n";
  for (auto& n : nnames) table += "    N_" + c_name(n, false) + ",\n";
  table += "};\nconst uint32_t core_native_count = " + count + ";\n";
  return table;
}

// The boot block text, with (text[0]) and without (text[1]) documentation
// strings, and the header holding both compressed.
std::string boot_block(const BootSources& b, std::string (&text)[2]) {
  auto& sections = b.sections;
  std::string date;
  {
    time_t now = time(nullptr);
    if (const char* e = getenv("SOURCE_DATE_EPOCH")) now = (time_t)atoll(e);
    struct tm tmv;
    gmtime_r(&now, &tmv);
    static const char* const mon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    date = std::to_string(tmv.tm_mday) + "-" + mon[tmv.tm_mon] + "-" + std::to_string(tmv.tm_year + 1900);
  }
  for (int v = 0; v < 2; v++) {
    text[v] = "[";
    for (int s = 0; s < 8; s++) {
      text[v] += "\n[";
      emit(sections[s], v == 1, false, text[v], date);
      text[v] += "\n]";
    }
    text[v] += "\n]\n";
  }
  std::string block =
      "// Generated from src/boot/*.r by tools/bootgen. Do not edit.\n"
      "// The core boot block as CompressedBinary bytes (zlib stream, then the\n"
      "// text length as 4 bytes little-endian): with documentation strings,\n"
      "// and without them for the editions that carry none.\n#pragma once\n\n";
  write_bytes(block, "boot_block_docs", compressed(text[0]));
  write_bytes(block, "boot_block_nodocs", compressed(text[1]));
  return block;
}

// The frame slots of the actions and natives by name.
std::string arg_slots(const BootSources& b) {
  auto& sections = b.sections;
  std::string args =
      "// Generated from src/boot/actions.r and natives.r by tools/bootgen. Do not edit.\n"
      "// The frame slots of each action and native, by name, and COUNT, the frame\n"
      "// size; naming rule in tools/bootgen (ARG_<routine>::<word>).\n#pragma once\n\n";
  args += "// Actions.\n" + arg_names(specs(sections[0], "action"));
  args += "\n// Natives.\n" + arg_names(specs(sections[1], "native"));
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--component") return component_main(argc, argv);
  BootSources b = read_boot_sources(argc, argv);
  check_actions(b);
  std::vector<std::string> nnames = check_natives(b);
  check_words_and_texts(b);
  ObjectInfo sysinfo = system_object(b);
  std::string errs = error_list(b, sysinfo);
  std::string consts = constants(b, sysinfo);
  std::string table = native_table(nnames);
  std::string text[2];
  std::string block = boot_block(b, text);
  std::string args = arg_slots(b);
  const std::string& out_dir = b.out_dir;
  write_output(out_dir + "/boot_args.h", args);
  write_output(out_dir + "/boot_block.h", block);
  write_output(out_dir + "/boot_consts.h", consts);
  write_output(out_dir + "/boot_errors.def", errs);
  write_output(out_dir + "/native_table.cpp", table);
  write_output(out_dir + "/boot_block.txt", text[0]);
  return 0;
}
