// The program's writable memory as text (see state_dump.h).
#include "platform/state_dump.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Segment {
  uintptr_t vaddr;
  std::vector<uint64_t> words;   // copied first, so what the dump allocates changes nothing seen
};

struct MainProgram {
  uintptr_t bias = 0;
  uintptr_t low = UINTPTR_MAX, high = 0;   // what its loaded segments span
  std::string path;
  std::vector<Segment> writable;
  bool found = false;
};

// Word by word, and left alone by the address sanitizer, whose redzones
// between globals lie inside the segments too.
__attribute__((no_sanitize("address"))) void copy_words(uint64_t* to, uintptr_t from, size_t count) {
  const volatile uint64_t* p = (const volatile uint64_t*)from;
  for (size_t i = 0; i < count; i++) to[i] = p[i];
}

// The first object dl_iterate_phdr reports is the main program.
int visit_main_program(struct dl_phdr_info* info, size_t, void* data) {
  MainProgram* m = (MainProgram*)data;
  if (m->found) return 1;
  m->found = true;
  m->bias = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    m->low = std::min<uintptr_t>(m->low, m->bias + ph.p_vaddr);
    m->high = std::max<uintptr_t>(m->high, m->bias + ph.p_vaddr + ph.p_memsz);
    if (!(ph.p_flags & PF_W)) continue;
    uintptr_t from = (ph.p_vaddr + 7) & ~(uintptr_t)7, to = (ph.p_vaddr + ph.p_memsz) & ~(uintptr_t)7;
    Segment s{from, std::vector<uint64_t>((to - from) / 8)};
    copy_words(s.words.data(), m->bias + from, s.words.size());
    m->writable.push_back(std::move(s));
  }
  return 1;
}

struct Mapping {
  uintptr_t start, end;
  std::string path;   // empty for anonymous memory
  uintptr_t base;     // the lowest address of the same file
};

bool read_mappings(std::vector<Mapping>* out) {
  FILE* f = fopen("/proc/self/maps", "r");
  if (!f) return false;
  char line[4096];
  while (fgets(line, sizeof line, f)) {
    unsigned long start, end;
    int at = 0;
    if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &at) < 2) continue;
    std::string path = at ? line + at : "";
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    uintptr_t base = start;
    for (const Mapping& m : *out)
      if (!path.empty() && m.path == path) {
        base = m.base;
        break;
      }
    out->push_back(Mapping{start, end, path, base});
  }
  fclose(f);
  return true;
}

std::string class_of(uint64_t v, const MainProgram& main, const std::vector<Mapping>& maps,
                     const NamedRange* ranges, size_t count) {
  char buf[96];
  for (size_t i = 0; i < count; i++)
    if (v >= ranges[i].start && v - ranges[i].start < ranges[i].size) {
      snprintf(buf, sizeof buf, "%s+%" PRIx64, ranges[i].name, v - ranges[i].start);
      return buf;
    }
  // The mappings are in address order and do not overlap: the last one
  // starting at or below v is the only one that can hold it.  (A sanitizer
  // build maps thousands of ranges, and the dump asks for a million words.)
  auto after = std::upper_bound(maps.begin(), maps.end(), v,
                                [](uint64_t x, const Mapping& m) { return x < m.start; });
  if (after != maps.begin()) {
    const Mapping& m = *(after - 1);
    if (v >= m.end) return "";
    // Memory allocated at run time: the same data may sit in the brk heap
    // in one run and in a mapping of its own in another.
    if (m.path.empty() || m.path == "[heap]") return "alloc";
    if (m.path.rfind("[stack", 0) == 0) return "stack";
    if (m.path[0] == '[') return m.path;
    // The file mapped again outside the program's segments (the image's
    // data, copied on write) is memory of this run like any allocation.
    if (m.path == main.path && (v < main.low || v >= main.high)) return "alloc";
    if (m.path == main.path) {
      snprintf(buf, sizeof buf, "exe+%" PRIx64, v - main.bias);
      return buf;
    }
    const char* file = strrchr(m.path.c_str(), '/');
    snprintf(buf, sizeof buf, "lib:%s+%" PRIx64, file ? file + 1 : m.path.c_str(), v - m.base);
    return buf;
  }
  return "";
}

}  // namespace

bool print_writable_memory(FILE* out, const NamedRange* ranges, size_t count) {
  MainProgram main;
  dl_iterate_phdr(visit_main_program, &main);
  char exe[4096];
  ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (len <= 0) return false;
  main.path.assign(exe, (size_t)len);
  std::vector<Mapping> maps;
  if (!read_mappings(&maps) || maps.empty()) return false;
  for (const Segment& s : main.writable)
    for (size_t i = 0; i < s.words.size(); i++)
      fprintf(out, "%" PRIxPTR " %016" PRIx64 " %s\n", s.vaddr + i * 8, s.words[i],
              class_of(s.words[i], main, maps, ranges, count).c_str());
  return true;
}
