// The booted-heap image (see heap_image.h): its format, the writer and the
// reader of everything but the memory manager's own part (memory.cpp).
//
// Layout: a header (magic, format version, the image's length, the build id
// of the executable),
// the memory manager's part (arena, node pools, series data), the
// collector's counters, then every image slot by name: kind, size and
// contents, node pointers written as arena offsets.  Slots come
// in the order their files registered them, which is the same in every run
// of one executable, so the reader finds each at its place.
#include "kernel/heap_image.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/fatal.h"
#include "kernel/image_stream.h"
#include "kernel/memory.h"
#include "platform/own_image.h"

HeapImageOutcome heap_image_outcome = HEAP_IMAGE_ABSENT;

namespace {

const char IMAGE_MAGIC[8] = {'T', 'O', 'V', 'R', 'A', 'H', 'P', '\n'};
// Raised whenever the layout of the image or of what it copies (node
// records, cells) changes.
constexpr uint32_t IMAGE_VERSION = 2;
constexpr uint64_t NO_POINTER = ~uint64_t(0);

ImageSlotList* slot_lists = nullptr;
ImageSlotList** slot_lists_tail = &slot_lists;

// What a node pointer of a slot is stored as; false (with the reason on
// standard error) when it points outside the arena's nodes.
bool node_offset(const ImageSlot& slot, uintptr_t p, uint64_t* out) {
  if (!p) {
    *out = NO_POINTER;
    return true;
  }
  if (p > (uintptr_t)node_arena && node_handle_in_arena((uint32_t)((p - (uintptr_t)node_arena) / 8))) {
    *out = p - (uintptr_t)node_arena;
    return true;
  }
  fprintf(stderr, "heap image: %s holds %p, which is no node\n", slot.name, (void*)p);
  return false;
}

uintptr_t node_pointer(uint64_t off) { return off == NO_POINTER ? 0 : (uintptr_t)node_arena + off; }

bool write_slot(ImageWriter& out, const ImageSlot& slot) {
  uint32_t len = (uint32_t)strlen(slot.name);
  out.put32(len);
  out.put(slot.name, len);
  out.put32(slot.kind);
  out.put32(slot.size);
  if (slot.kind == IMAGE_BYTES) {
    out.put(slot.address, slot.size);
    return true;
  }
  if (slot.size % sizeof(void*)) {
    fprintf(stderr, "heap image: %s is not a whole number of pointers\n", slot.name);
    return false;
  }
  for (size_t i = 0; i < slot.size; i += sizeof(void*)) {
    uintptr_t p;
    memcpy(&p, (const uint8_t*)slot.address + i, sizeof p);
    uint64_t off;
    if (!node_offset(slot, p, &off)) return false;
    out.put64(off);
  }
  return true;
}

// The registered slot of that name, looked for from the one after the last
// found (the image holds them in registration order).
const ImageSlot* find_slot(const char* name, uint32_t len, ImageSlotList*& list, size_t& at) {
  for (int pass = 0; pass < 2; pass++) {
    for (; list; list = list->next, at = 0) {
      for (; at < list->count; at++) {
        const ImageSlot& s = list->slots[at];
        if (strlen(s.name) == len && memcmp(s.name, name, len) == 0) return &list->slots[at++];
      }
    }
    list = slot_lists;
    at = 0;
  }
  return nullptr;
}

bool read_slot(ImageReader& in, ImageSlotList*& list, size_t& at) {
  uint32_t len = in.get32();
  const char* name = (const char*)in.take(len);
  ImageSlotKind kind = (ImageSlotKind)in.get32();
  uint32_t size = in.get32();
  if (!in.ok) return false;
  const ImageSlot* slot = find_slot(name, len, list, at);
  if (!slot || slot->kind != kind || slot->size != size) {
    fprintf(stderr, "heap image: slot %.*s does not match this executable's\n", (int)len, name);
    return false;
  }
  if (kind == IMAGE_BYTES) return in.get(slot->address, size);
  for (size_t i = 0; i < size; i += sizeof(void*)) {
    uintptr_t p = node_pointer(in.get64());
    memcpy((uint8_t*)slot->address + i, &p, sizeof p);
  }
  return in.ok;
}

// The collector's counters; its mode (torture, the floor of the budget)
// stays what this run's environment asked for.
void write_collector(ImageWriter& out) {
  out.put64((uint64_t)gc.ballast);
  out.put64((uint64_t)gc.budget);
  out.put64(gc.live_bytes);
}

void read_collector(ImageReader& in) {
  int64_t ballast = (int64_t)in.get64();
  int64_t budget = (int64_t)in.get64();
  gc.live_bytes = in.get64();
  if (gc.ballast_max == 0) return;
  gc.budget = gc.growth_budget = budget;
  gc.growth_mark = 0;
  gc.ballast = ballast;
}

bool header_matches(ImageReader& in) {
  const uint8_t* magic = in.take(sizeof IMAGE_MAGIC);
  if (!magic || memcmp(magic, IMAGE_MAGIC, sizeof IMAGE_MAGIC) != 0 || in.get32() != IMAGE_VERSION) return false;
  // Cut short or added to: not what the writer wrote.
  if (in.get64() != (uint64_t)(in.end - in.start)) return false;
  uint32_t len = in.get32();
  const uint8_t* id = in.take(len);
  std::vector<uint8_t> own = own_build_id();
  return id && !own.empty() && own.size() == len && memcmp(own.data(), id, len) == 0;
}

}  // namespace

void add_image_slots(ImageSlotList* list) {
  *slot_lists_tail = list;
  slot_lists_tail = &list->next;
}

bool write_heap_image(const char* path) {
  std::vector<uint8_t> id = own_build_id();
  if (id.empty()) {
    fprintf(stderr, "heap image: the executable has no build id\n");
    return false;
  }
  ImageWriter out;
  out.put(IMAGE_MAGIC, sizeof IMAGE_MAGIC);
  out.put32(IMAGE_VERSION);
  size_t length_at = out.bytes.size();
  out.put64(0);   // the length, once known
  out.put32((uint32_t)id.size());
  out.put(id.data(), id.size());
  if (!write_memory_image(out)) return false;
  write_collector(out);
  for (ImageSlotList* l = slot_lists; l; l = l->next)
    for (size_t i = 0; i < l->count; i++)
      if (!write_slot(out, l->slots[i])) return false;
  uint64_t length = out.bytes.size();
  memcpy(out.bytes.data() + length_at, &length, sizeof length);
  FILE* f = fopen(path, "wb");
  if (!f) {
    perror(path);
    return false;
  }
  bool ok = fwrite(out.bytes.data(), 1, out.bytes.size(), f) == out.bytes.size();
  ok = fclose(f) == 0 && ok;
  if (!ok) perror(path);
  return ok;
}

namespace {

// TOVRA_HEAP_IMAGE_REQUIRED=1 (the tests' check that a start really read
// the image) turns a cold boot for want of one into an exit with the reason.
HeapImageOutcome not_read(HeapImageOutcome why, const char* reason) {
  const char* required = getenv("TOVRA_HEAP_IMAGE_REQUIRED");
  if (required && *required && why != HEAP_IMAGE_COLD_ASKED) {
    fprintf(stderr, "tovra: no booted-heap image read: %s\n", reason);
    exit(3);
  }
  return heap_image_outcome = why;
}

}  // namespace

HeapImageOutcome read_heap_image() {
  // Set as the other switches are: empty or 0 is off.
  const char* cold = getenv("TOVRA_COLD_BOOT");
  if (cold && *cold && strcmp(cold, "0") != 0) return not_read(HEAP_IMAGE_COLD_ASKED, "cold boot asked for");
  OwnSection image;
  if (!map_own_section(HEAP_IMAGE_SECTION, &image)) return not_read(HEAP_IMAGE_ABSENT, "the executable carries none");
  ImageReader in{image.bytes, image.size};
  in.writable = true;
  in.section = &image;
  if (!header_matches(in)) return not_read(HEAP_IMAGE_REFUSED, "made by another build, or damaged");
  // From here the process's memory is the image's: a damaged image cannot
  // be backed out of, and the build id says it is this executable's own.
  if (!read_memory_image(in)) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  read_collector(in);
  ImageSlotList* list = slot_lists;
  size_t at = 0;
  while (in.ok && in.p < in.end)
    if (!read_slot(in, list, at)) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  finish_memory_image();
  if (in.used_in_place) image.keep(in.used_in_place, in.used_in_place_bytes);
  return heap_image_outcome = HEAP_IMAGE_READ;
}
