// Output routines shared by the build-time generators (bootgen, bootimage).
// Header-only: each tool is a single file built on its own, with its own way
// of failing, so a routine here reports failure and the tool words it.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

// Writes text to path only when it differs from what is there, so unchanged
// outputs do not rebuild what depends on them.  False when it cannot write.
inline bool write_if_changed(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str() == text) return true;
  }
  std::ofstream o(path, std::ios::binary);
  if (!o) return false;
  o << text;
  return true;
}
