// The registry key store (see regstore.h).
//
// The file is plain text with explicit lengths, so names and values may
// hold any byte:
//   tovra-registry 1
//   K <root> <path length>\n<path>\n            a key
//   V <type> <name length> <data length>\n<name><data>\n   a value of the key above
// The reader checks every length against what the file holds.
#include "platform/regstore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fs.h"

namespace {

// Every store file must begin with these exact bytes, newline included: parse_store rejects any
// text that does not, and format_store writes them first.
const char MAGIC[] = "tovra-registry 1\n";

// The name is kept in its original spelling but matched with same_name, so "Path" and "PATH" are
// one value.
struct RegValue {
  std::string name;
  uint32_t type;
  std::string data;
};

// Keys sit in one flat vector in file order. The tree exists only through the backslash-separated
// paths, and child_name recovers direct children from them.
struct RegKey {
  int root;
  std::string path;    // cleaned, as first created
  std::vector<RegValue> values;
};

struct Store {
  std::vector<RegKey> keys;
};

// Only ASCII A-Z are folded, so every other byte, UTF-8 included, compares exactly.
std::string lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return r;
}

bool same_name(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// Drops empty names, so "\a\\b\" is "a\b".
std::string clean_path(const std::string& path) {
  std::string out;
  size_t i = 0;
  // The loop runs once more with i equal to path.size(), so the last name is taken even without a
  // trailing backslash. For example, "a\b" (size 3) appends "a" at j=1, then finds no backslash at
  // i=2, so j=3 and "b" is appended. A trailing separator gives j==i and is dropped.
  while (i <= path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) {
      if (!out.empty()) out += '\\';
      out.append(path, i, j - i);
    }
    i = j + 1;
  }
  return out;
}

// The top of each root (the empty path) and its "software" key exist without any record.
// find_or_add gives them a record only once a value is stored.
bool builtin_key(const std::string& clean) { return clean.empty() || same_name(clean, "software"); }

bool valid_root(int root) { return root >= 0 && root < REG_ROOT_COUNT; }

// ---- the file ----------------------------------------------------------------

std::string store_dir() {
  // A relative XDG_CONFIG_HOME is skipped in favour of HOME. With neither set, "" makes Session
  // leave ok false, so every operation fails.
  const char* x = getenv("XDG_CONFIG_HOME");
  if (x && *x == '/') return std::string(x) + "/tovra";
  const char* h = getenv("HOME");
  if (h && *h) return std::string(h) + "/.config/tovra";
  return "";
}

bool read_number(const std::string& t, size_t* i, uint64_t* out) {
  size_t p = *i;
  uint64_t v = 0;
  size_t start = p;
  while (p < t.size() && t[p] >= '0' && t[p] <= '9' && p - start < 12) v = v * 10 + (uint64_t)(t[p++] - '0');
  if (p == start) return false;
  *out = v;
  *i = p;
  return true;
}

bool expect(const std::string& t, size_t* i, char c) {
  if (*i >= t.size() || t[*i] != c) return false;
  (*i)++;
  return true;
}

bool take_bytes(const std::string& t, size_t* i, uint64_t n, std::string* out) {
  // Comparing n with the bytes left, rather than adding n to *i, keeps a huge length from the file
  // from wrapping around; *i is at most t.size() on every call here.
  if (n > t.size() - *i) return false;
  out->assign(t, *i, (size_t)n);
  *i += (size_t)n;
  return true;
}

// Any bad length, unknown record kind or stray byte fails the whole parse. Session.ok then stays
// false, so a change never writes over this file.
bool parse_store(const std::string& t, Store* s) {
  size_t i = 0;
  size_t m = sizeof MAGIC - 1;
  if (t.size() < m || t.compare(0, m, MAGIC) != 0) return false;
  i = m;
  while (i < t.size()) {
    char kind = t[i++];
    uint64_t a = 0, b = 0, c = 0;
    if (kind == 'K') {
      if (!expect(t, &i, ' ') || !read_number(t, &i, &a) || !expect(t, &i, ' ') || !read_number(t, &i, &b) ||
          !expect(t, &i, '\n') || !valid_root((int)a))
        return false;
      RegKey k;
      k.root = (int)a;
      // The path is stored as read; it is not passed through clean_path again.
      if (!take_bytes(t, &i, b, &k.path) || !expect(t, &i, '\n')) return false;
      s->keys.push_back(std::move(k));
    } else if (kind == 'V') {
      // A value belongs to the last key read, so a value before any key is rejected.
      if (s->keys.empty()) return false;
      if (!expect(t, &i, ' ') || !read_number(t, &i, &a) || !expect(t, &i, ' ') || !read_number(t, &i, &b) ||
          !expect(t, &i, ' ') || !read_number(t, &i, &c) || !expect(t, &i, '\n'))
        return false;
      RegValue v;
      // The number is cut to 32 bits without a range check.
      v.type = (uint32_t)a;
      if (!take_bytes(t, &i, b, &v.name) || !take_bytes(t, &i, c, &v.data) || !expect(t, &i, '\n')) return false;
      s->keys.back().values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return true;
}

std::string format_store(const Store& s) {
  std::string t = MAGIC;
  for (const RegKey& k : s.keys) {
    // Lengths count raw bytes, so names and data holding newlines or backslashes read back
    // unchanged.
    t += "K " + std::to_string(k.root) + " " + std::to_string(k.path.size()) + "\n" + k.path + "\n";
    for (const RegValue& v : k.values)
      t += "V " + std::to_string(v.type) + " " + std::to_string(v.name.size()) + " " +
           std::to_string(v.data.size()) + "\n" + v.name + v.data + "\n";
  }
  return t;
}

// Holds the lock on the store for one operation and reads the store.
struct Session {
  int lock_fd = -1;
  bool ok = false;       // the store was read (or is new) and parsed
  std::string dir;
  std::string file;
  Store store;

  // A change makes the folders, creates the lock file and takes an exclusive lock. A read takes a
  // shared lock, and if the lock file cannot be opened it goes on without one. A flock failure
  // other than EINTR returns with ok false.
  explicit Session(bool change) {
    dir = store_dir();
    if (dir.empty()) return;
    file = dir + "/registry";
    if (change) make_dirs();
    lock_fd = open((dir + "/registry.lock").c_str(), (change ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0600);
    if (lock_fd >= 0) {
      while (flock(lock_fd, change ? LOCK_EX : LOCK_SH) != 0)
        if (errno != EINTR) return;
    } else if (change) {
      return;
    }
    ok = load();
  }
  ~Session() {
    if (lock_fd >= 0) close(lock_fd);
  }

  // Only the parent of dir and dir itself are made. mkdir errors, such as EEXIST, are ignored; a
  // real failure surfaces when the lock file open fails.
  void make_dirs() {
    // The configuration folder and ours, made as needed (private to the user).
    size_t slash = dir.rfind('/');
    if (slash != std::string::npos && slash > 0) mkdir(dir.substr(0, slash).c_str(), 0700);
    mkdir(dir.c_str(), 0700);
  }

  bool load() {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing store file counts as a new empty store (ok true). Any other open error makes ok
    // false.
    if (fd < 0) return errno == ENOENT;
    std::string t;
    char buf[65536];
    for (;;) {
      ssize_t r = read(fd, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        close(fd);
        return false;
      }
      if (r == 0) break;
      t.append(buf, (size_t)r);
    }
    close(fd);
    return parse_store(t, &store);
  }

  bool save() {
    std::string t = format_store(store);
    return fs_write_whole_file(file, t.data(), t.size()) == 0;
  }

  // A linear search: the first key with this root whose path matches, ignoring ASCII case, is
  // returned.
  RegKey* find(int root, const std::string& clean) {
    for (RegKey& k : store.keys)
      if (k.root == root && same_name(k.path, clean)) return &k;
    return nullptr;
  }

  bool exists(int root, const std::string& clean) { return builtin_key(clean) || find(root, clean); }

  // A built-in key gets a record when something is stored in it.
  RegKey* find_or_add(int root, const std::string& clean) {
    // The pointer points into store.keys, so a later push_back can invalidate it. No caller holds
    // one across another insertion.
    if (RegKey* k = find(root, clean)) return k;
    store.keys.push_back(RegKey{root, clean, {}});
    return &store.keys.back();
  }
};

// The direct child name of `key` in `path`, or "" when path is not below it.
std::string child_name(const std::string& key, const std::string& path) {
  std::string rest;
  // An empty key is the root top, so the first name of every path is its child.
  if (key.empty()) {
    rest = path;
  } else {
    // The path must be longer than the key plus a separator and have a backslash right after the
    // key. For example, key "a" with "ab\c" fails; with "a\b\c" rest is "b\c" and the child is
    // "b".
    if (path.size() <= key.size() + 1 || path[key.size()] != '\\' || !same_name(path.substr(0, key.size()), key))
      return "";
    rest = path.substr(key.size() + 1);
  }
  return rest.substr(0, rest.find('\\'));
}

}  // namespace

std::string reg_store_path() {
  std::string d = store_dir();
  // The error path returns d, which is the empty string.
  return d.empty() ? d : d + "/registry";
}

bool reg_create_key(int root, const std::string& path) {
  if (!valid_root(root)) return false;
  Session s(true);
  if (!s.ok) return false;
  std::string clean = clean_path(path);
  // exists counts built-in keys, so creating "" or "Software" succeeds without saving anything.
  if (s.exists(root, clean)) return true;
  // The parents first, so each key's parent exists in the store.
  size_t i = 0;
  // For "a\b\c" the parts are "a", "a\b", then "a\b\c". On the last one j is npos, and substr(0,
  // npos) takes the whole path.
  for (;;) {
    size_t j = clean.find('\\', i);
    std::string part = clean.substr(0, j);
    if (!s.exists(root, part)) s.store.keys.push_back(RegKey{root, part, {}});
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return s.save();
}

bool reg_key_exists(int root, const std::string& path) {
  if (!valid_root(root)) return false;
  Session s(false);
  return s.ok && s.exists(root, clean_path(path));
}

bool reg_delete_key(int root, const std::string& path) {
  if (!valid_root(root)) return false;
  Session s(true);
  std::string clean = clean_path(path);
  // The root top and Software refuse deletion even when they hold a record.
  if (!s.ok || builtin_key(clean)) return false;
  RegKey* k = s.find(root, clean);
  if (!k) return false;
  // A key at any depth under clean gives a non-empty child name, so it blocks the delete.
  for (const RegKey& o : s.store.keys)
    if (o.root == root && !child_name(clean, o.path).empty()) return false;
  // No insertion happened since find, so k is still valid and converts to an index.
  s.store.keys.erase(s.store.keys.begin() + (k - s.store.keys.data()));
  return s.save();
}

bool reg_set_value(int root, const std::string& path, const std::string& name, uint32_t type,
                   const std::string& data) {
  if (!valid_root(root)) return false;
  Session s(true);
  std::string clean = clean_path(path);
  // The key must exist, built-in keys included; find_or_add then creates the record a built-in key
  // may lack.
  if (!s.ok || !s.exists(root, clean)) return false;
  RegKey* k = s.find_or_add(root, clean);
  RegValue* v = nullptr;
  for (RegValue& o : k->values)
    if (same_name(o.name, name)) v = &o;
  if (!v) {
    k->values.push_back(RegValue{name, type, data});
  } else {
    v->type = type;
    v->data = data;
  }
  return s.save();
}

bool reg_get_value(int root, const std::string& path, const std::string& name, uint32_t* type,
                   std::string* data) {
  if (!valid_root(root)) return false;
  Session s(false);
  if (!s.ok) return false;
  // A built-in key with no record has no values, so the lookup fails.
  RegKey* k = s.find(root, clean_path(path));
  if (!k) return false;
  for (const RegValue& v : k->values) {
    if (same_name(v.name, name)) {
      *type = v.type;
      *data = v.data;
      return true;
    }
  }
  return false;
}

bool reg_list(int root, const std::string& path, bool values, std::vector<std::string>* out) {
  if (!valid_root(root)) return false;
  Session s(false);
  std::string clean = clean_path(path);
  if (!s.ok || !s.exists(root, clean)) return false;
  out->clear();
  if (values) {
    // A key that exists only as a built-in has no record, so it lists no values but still answers
    // true.
    if (RegKey* k = s.find(root, clean))
      for (const RegValue& v : k->values) out->push_back(v.name);
    return true;
  }
  // Many keys deeper under one child yield the same child name; add skips these repeats, ignoring
  // case, and skips the empty name.
  auto add = [&](const std::string& n) {
    if (n.empty()) return;
    for (const std::string& o : *out)
      if (same_name(o, n)) return;
    out->push_back(n);
  };
  // At the root top, Software is listed even without a record. A stored record for it is then
  // skipped as a repeat.
  if (clean.empty()) add("Software");
  for (const RegKey& k : s.store.keys)
    if (k.root == root) add(child_name(clean, k.path));
  return true;
}
