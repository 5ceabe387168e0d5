// The key store behind the registry natives: typed values under keys in a
// tree per root, kept in one file under the user's configuration folder
// ($XDG_CONFIG_HOME/tovra/registry, else ~/.config/tovra/registry).
//
// A key path is a run of names separated by backslashes; empty names are
// dropped, and names compare without regard to ASCII case, as the keys
// the scripts expect do.  Every root holds its top (the empty path) and a
// "Software" key that cannot be deleted.  A value keeps its type and its
// bytes exactly as given: no terminator is added or expected.
//
// Each operation reads the file, and each change writes the whole store to
// a temporary file that is synced and renamed over the old one, under a
// lock on a file beside it, so a crash mid-write leaves the old store and
// two processes never lose each other's changes.  A store file that does
// not parse is never overwritten: changes then fail and reads find nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum RegRoot : int { REG_ROOT_CLASSES = 0, REG_ROOT_USER, REG_ROOT_MACHINE, REG_ROOT_USERS,
                     REG_ROOT_CONFIG, REG_ROOT_DYN, REG_ROOT_COUNT };
enum RegType : uint32_t { REG_TYPE_SZ = 1, REG_TYPE_EXPAND_SZ = 2, REG_TYPE_BINARY = 3 };

// The store's file ("" when neither XDG_CONFIG_HOME nor HOME is set).
std::string reg_store_path();

bool reg_create_key(int root, const std::string& path);   // with its missing parents
bool reg_key_exists(int root, const std::string& path);
// Only a key with no sub-keys (its values go with it); never a root top or
// a built-in key.
bool reg_delete_key(int root, const std::string& path);
// The key must exist.
bool reg_set_value(int root, const std::string& path, const std::string& name, uint32_t type,
                   const std::string& data);
bool reg_get_value(int root, const std::string& path, const std::string& name, uint32_t* type,
                   std::string* data);
// The names of the key's direct sub-keys, or of its values; false when the
// key does not exist.
bool reg_list(int root, const std::string& path, bool values, std::vector<std::string>* out);
