// The booted-heap image (see heap_image.h): its format, the writer and the
// reader of everything but the memory manager's own part (memory.cpp).
//
// Layout: a header (magic, format version, the build id of the executable),
// the memory manager's part (arena, node pools, series data), the
// collector's counters, then every image slot by name: kind, element size,
// element count and the elements, pointers written as offsets.  Slots come
// in the order their files registered them, which is the same in every run
// of one executable, so the reader finds each at its place.
#include "kernel/heap_image.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/eval.h"
#include "kernel/image_stream.h"
#include "kernel/memory.h"
#include "platform/own_image.h"

HeapImageOutcome heap_image_outcome = HEAP_IMAGE_ABSENT;

namespace {

const char IMAGE_MAGIC[8] = {'T', 'O', 'V', 'R', 'A', 'H', 'P', '\n'};
// Raised whenever the layout of the image or of what it copies (node
// records, cells) changes.
constexpr uint32_t IMAGE_VERSION = 1;
constexpr uint64_t NO_POINTER = ~uint64_t(0);

ImageSlotList* slot_lists = nullptr;
ImageSlotList** slot_lists_tail = &slot_lists;

// The extent of the main program, for checking what a code slot holds.
struct ProgramRange {
  uintptr_t base;
  uintptr_t low, high;
};

// What one pointer of a slot is stored as; false (with the reason on
// standard error) when it points where its kind does not.
bool pointer_to_offset(const ImageSlot& slot, uintptr_t p, uint64_t* out) {
  if (!p) {
    *out = NO_POINTER;
    return true;
  }
  switch (slot.kind) {
    case IMAGE_ROOT_CELL: {
      SerH root = root_block_series();
      uintptr_t head = (uintptr_t)SER_DATA(root);
      if (p >= head && p < head + SER_ROOM_BYTES(root) && (p - head) % sizeof(Cell) == 0) {
        *out = p - head;
        return true;
      }
      break;
    }
    case IMAGE_NODE:
      if (p > (uintptr_t)node_arena && node_handle_in_arena((uint32_t)((p - (uintptr_t)node_arena) / 8))) {
        *out = p - (uintptr_t)node_arena;
        return true;
      }
      break;
    case IMAGE_CODE: {
      uintptr_t base = own_load_base();
      if (p >= base && own_program_contains(p)) {
        *out = p - base;
        return true;
      }
      break;
    }
    case IMAGE_BYTES:
      break;
  }
  fprintf(stderr, "heap image: %s holds %p, which its kind cannot carry\n", slot.name, (void*)p);
  return false;
}

uintptr_t offset_to_pointer(ImageSlotKind kind, uint64_t off) {
  if (off == NO_POINTER) return 0;
  switch (kind) {
    case IMAGE_ROOT_CELL: return (uintptr_t)SER_DATA(root_block_series()) + off;
    case IMAGE_NODE: return (uintptr_t)node_arena + off;
    case IMAGE_CODE: return own_load_base() + off;
    case IMAGE_BYTES: break;
  }
  return 0;
}

bool write_slot(ImageWriter& out, const ImageSlot& slot) {
  size_t count = slot.list ? slot.list->length(slot.address) : 1;
  const uint8_t* at = (const uint8_t*)(slot.list ? slot.list->elements(slot.address, SIZE_MAX) : slot.address);
  uint32_t len = (uint32_t)strlen(slot.name);
  out.put32(len);
  out.put(slot.name, len);
  out.put32(slot.kind);
  out.put32(slot.size);
  out.put64(count);
  size_t bytes = count * slot.size;
  if (slot.kind == IMAGE_BYTES) {
    out.put(at, bytes);
    return true;
  }
  if (slot.size % sizeof(void*)) {
    fprintf(stderr, "heap image: %s is not a whole number of pointers\n", slot.name);
    return false;
  }
  for (size_t i = 0; i < bytes; i += sizeof(void*)) {
    uintptr_t p;
    memcpy(&p, at + i, sizeof p);
    uint64_t off;
    if (!pointer_to_offset(slot, p, &off)) return false;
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
  uint64_t count = in.get64();
  if (!in.ok) return false;
  const ImageSlot* slot = find_slot(name, len, list, at);
  if (!slot || slot->kind != kind || slot->size != size || (!slot->list && count != 1)) {
    fprintf(stderr, "heap image: slot %.*s does not match this executable's\n", (int)len, name);
    return false;
  }
  uint8_t* dest = (uint8_t*)(slot->list ? slot->list->elements(slot->address, count) : slot->address);
  size_t bytes = count * size;
  if (kind == IMAGE_BYTES) return in.get(dest, bytes);
  for (size_t i = 0; i < bytes; i += sizeof(void*)) {
    uintptr_t p = offset_to_pointer(kind, in.get64());
    memcpy(dest + i, &p, sizeof p);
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
  gc.budget = budget;
  gc.ballast = ballast;
}

bool header_matches(ImageReader& in) {
  const uint8_t* magic = in.take(sizeof IMAGE_MAGIC);
  if (!magic || memcmp(magic, IMAGE_MAGIC, sizeof IMAGE_MAGIC) != 0 || in.get32() != IMAGE_VERSION) return false;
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
  collect_garbage();
  ImageWriter out;
  out.put(IMAGE_MAGIC, sizeof IMAGE_MAGIC);
  out.put32(IMAGE_VERSION);
  out.put32((uint32_t)id.size());
  out.put(id.data(), id.size());
  write_memory_image(out);
  write_collector(out);
  for (ImageSlotList* l = slot_lists; l; l = l->next)
    for (size_t i = 0; i < l->count; i++)
      if (!write_slot(out, l->slots[i])) return false;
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
  const char* cold = getenv("TOVRA_COLD_BOOT");
  if (cold && *cold) return not_read(HEAP_IMAGE_COLD_ASKED, "cold boot asked for");
  OwnSection image;
  if (!map_own_section(HEAP_IMAGE_SECTION, &image)) return not_read(HEAP_IMAGE_ABSENT, "the executable carries none");
  ImageReader in{image.bytes, image.bytes + image.size};
  if (!header_matches(in)) return not_read(HEAP_IMAGE_REFUSED, "made by another build");
  // From here the process's memory is the image's: a damaged image cannot
  // be backed out of, and the build id says it is this executable's own.
  if (!read_memory_image(in)) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  read_collector(in);
  ImageSlotList* list = slot_lists;
  size_t at = 0;
  while (in.ok && in.p < in.end)
    if (!read_slot(in, list, at)) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  finish_memory_image();
  return heap_image_outcome = HEAP_IMAGE_READ;
}
