// The running executable as a file (see own_image.h).
#include "platform/own_image.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// Reads the running executable's identity in two ways. The main program's GNU build id comes from
// the PT_NOTE segments already loaded in memory; the walk runs once and its result is cached. A
// named section is found by reading the ELF section headers from /proc/self/exe and is mapped
// private and writable, with the fd kept open so that map_at can later place page-aligned pieces
// at fixed addresses. keep trims the mapping to the pages covering one range and then drops it, so
// the destructor only closes the fd.
struct MainProgram {
  std::vector<uint8_t> build_id;
  bool found = false;
};

// The first object dl_iterate_phdr reports is the main program.
int visit_main_program(struct dl_phdr_info* info, size_t, void* data) {
  MainProgram* m = (MainProgram*)data;
  if (m->found) return 1;
  m->found = true;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const uint8_t* p = (const uint8_t*)(info->dlpi_addr + ph.p_vaddr);
    const uint8_t* end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const ElfW(Nhdr)* n = (const ElfW(Nhdr)*)p;
      const uint8_t* name = p + sizeof *n;
      // The note's name and descriptor are each padded to 4 bytes: a name size of 4 ("GNU" and its
      // terminator) puts desc 4 bytes past the header.
      const uint8_t* desc = name + ((n->n_namesz + 3) & ~3u);
      // The bound check stops a note whose descriptor size runs past the segment.
      if (n->n_type == NT_GNU_BUILD_ID && n->n_namesz == 4 && memcmp(name, "GNU", 4) == 0 &&
          desc + n->n_descsz <= end) {
        m->build_id.assign(desc, desc + n->n_descsz);
        return 1;
      }
      p = desc + ((n->n_descsz + 3) & ~3u);
    }
  }
  return 1;
}

const MainProgram& main_program() {
  static MainProgram m;
  // found is set as soon as the first object is seen, even when it has no build id, so the walk is
  // not repeated.
  if (!m.found) dl_iterate_phdr(visit_main_program, &m);
  return m;
}

bool read_at(int fd, void* buf, size_t n, off_t at) {
  uint8_t* p = (uint8_t*)buf;
  while (n) {
    ssize_t got = pread(fd, p, n, at);
    // A result of 0 means end of file, so a short file fails instead of looping.
    if (got <= 0) return false;
    p += got;
    n -= (size_t)got;
    at += got;
  }
  return true;
}

bool find_section(int fd, const char* want, OwnSection* out) {
  ElfW(Ehdr) eh;
  if (!read_at(fd, &eh, sizeof eh, 0) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_shentsize != sizeof(ElfW(Shdr)) || eh.e_shstrndx >= eh.e_shnum)
    return false;
  std::vector<ElfW(Shdr)> sh(eh.e_shnum);
  if (!read_at(fd, sh.data(), sh.size() * sizeof(ElfW(Shdr)), (off_t)eh.e_shoff)) return false;
  const ElfW(Shdr)& names = sh[eh.e_shstrndx];
  // The extra zero byte ends strcmp even when the last name in the table lacks its terminator.
  std::vector<char> strtab(names.sh_size + 1, 0);
  if (!read_at(fd, strtab.data(), names.sh_size, (off_t)names.sh_offset)) return false;
  for (const ElfW(Shdr)& s : sh) {
    if (s.sh_name >= names.sh_size || strcmp(&strtab[s.sh_name], want) != 0) continue;
    if (s.sh_type == SHT_NOBITS || s.sh_size == 0) return false;
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // The mmap offset must fall on a page, so the mapping starts earlier. With 4096-byte pages,
    // offset 0x1234 gives skip 0x234 and a mapping from 0x1000, and bytes = m + 0x234.
    size_t skip = s.sh_offset % page;
    void* m = mmap(nullptr, s.sh_size + skip, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, (off_t)(s.sh_offset - skip));
    if (m == MAP_FAILED) return false;
    out->mapping = m;
    out->mapped = s.sh_size + skip;
    out->bytes = (const uint8_t*)m + skip;
    out->size = s.sh_size;
    out->file_offset = s.sh_offset;
    return true;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> own_build_id() { return main_program().build_id; }

bool OwnSection::map_at(void* dest, const uint8_t* from, size_t n) const {
  uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
  uint64_t at = file_offset + (uint64_t)(from - bytes);
  // The file offset of from, dest and n must all be page multiples, and n must fit in what is left
  // of the section after from.
  if (fd < 0 || at % page || (uintptr_t)dest % page || n % page || from < bytes || n > size - (size_t)(from - bytes))
    return false;
  if (mmap(dest, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, (off_t)at) == dest) return true;
  // A fixed mapping that fails may have taken what was there: zero pages
  // again, as the reservation had.
  mmap(dest, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
  return false;
}

void OwnSection::keep(const uint8_t* from, size_t n) {
  if (!mapping) return;
  uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  uintptr_t base = (uintptr_t)mapping, top = base + mapped;
  uintptr_t lo = (uintptr_t)from & ~(page - 1);
  // The range is rounded outward to whole pages and clipped to the mapping's top.
  uintptr_t hi = ((uintptr_t)from + n + page - 1) & ~(page - 1);
  if (hi > top) hi = top;
  if (lo > base) munmap(mapping, lo - base);
  if (top > hi) munmap((void*)hi, top - hi);
  // Clearing mapping keeps the destructor from unmapping the kept pages.
  mapping = nullptr;
}

OwnSection::~OwnSection() {
  if (mapping) munmap(mapping, mapped);
  if (fd >= 0) close(fd);
}

bool map_own_section(const char* name, OwnSection* out) {
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!find_section(fd, name, out)) {
    close(fd);
    return false;
  }
  // fd is stored only on success; on failure it is closed above.
  out->fd = fd;   // for map_at, until the section is done with
  return true;
}
