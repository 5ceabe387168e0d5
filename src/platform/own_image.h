// The running executable as a file: its build id and a named section of
// it that is not loaded into memory.
//
// The booted-heap image travels inside the executable that wrote it, as a
// section the loader never maps (the build adds it with objcopy), so the
// image and the code it names addresses in always come together; the build
// id says whether a section was made by this very link.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The GNU build id of the main program (empty when it has none).
std::vector<uint8_t> own_build_id();
// The named section of /proc/self/exe, mapped as the process's own copy
// (no copy is made: its pages come from the file as they are first read,
// and are copied only when written); false when the file cannot be read or
// has no such section.  Unmapped by the destructor, but for what keep()
// names.
struct OwnSection {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  void* mapping = nullptr;
  size_t mapped = 0;
  int fd = -1;
  uint64_t file_offset = 0;   // of bytes
  // Maps the pages of the file under [from, from + n) of bytes at dest as
  // well, in place of what was there; false, with nothing changed, unless
  // from, dest and n fall on pages.  The pages are copied at once, in one
  // call: the caller writes nearly every one of them, and a fault per page
  // costs more than the copy.
  bool map_at(void* dest, const uint8_t* from, size_t n) const;
  // Keeps the pages of [from, from + n) mapped for the process's life and
  // unmaps the others now.
  void keep(const uint8_t* from, size_t n);
  ~OwnSection();
};
bool map_own_section(const char* name, OwnSection* out);

