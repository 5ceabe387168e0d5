// A component script may span files, listed in order in cmake/boot.cmake:
// the first carries the script's header, the rest go on from where the one
// before ends.  bootimage joins them here into the one text it scans into
// the component's image.
#pragma once
#include <string>
#include <vector>

// The files' texts joined in order.  A file not ending at a line end gets
// one, so its last value cannot run on into the next file's first.
inline std::string component_text(const std::vector<std::string>& parts) {
  std::string text;
  for (auto& p : parts) {
    text += p;
    if (!p.empty() && p.back() != '\n') text += '\n';
  }
  return text;
}
