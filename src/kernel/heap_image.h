// The booted-heap image: the heap as the edition's part of start-up leaves
// it, written once at build time and read back at every start instead of
// evaluating the boot scripts again.
//
// The heap is nearly position-independent already: cells name series and
// contexts by handles into the node arena, which is copied as it stands.
// What is not is fixed up on reading: each series' data area is allocated
// afresh from the pools and filled, and the C statics that hold heap
// references or addresses are listed as image slots by the file that owns
// them, each with the kind of what it holds.  The image travels inside the
// executable that wrote it (a section the loader does not map), so a
// pointer into the executable (a routine, a constant table) is stored as an
// offset from where it is loaded; the image carries the build id of that
// link and is refused by any other.
//
// Registration that is pure C (schemes, wait ready tests, datatype rows) is
// not imaged: start-up runs it again after reading the image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

enum ImageSlotKind : uint8_t {
  IMAGE_BYTES,       // copied as they stand: handles, symbols, numbers, flags
  IMAGE_ROOT_CELL,   // Cell* into the root block (or null), 8 bytes each
  IMAGE_NODE,        // pointers to node records in the arena (or null)
  IMAGE_CODE,        // pointers into the executable (or null): routines, tables
};

// A std::vector slot: its length, and its elements after resizing it
// (resize SIZE_MAX leaves it as it is).
struct ImageListOps {
  size_t (*length)(void* list);
  void* (*elements)(void* list, size_t resize);
};

struct ImageSlot {
  const char* name;     // unique; the image finds each slot by it
  void* address;
  uint32_t size;        // bytes; of one element for a list (8 for the pointer kinds)
  ImageSlotKind kind;
  const ImageListOps* list = nullptr;   // a std::vector of such elements
};

template <class V>
struct ImageListOf {
  static size_t length(void* v) { return ((V*)v)->size(); }
  static void* elements(void* v, size_t resize) {
    if (resize != SIZE_MAX) ((V*)v)->resize(resize);
    return ((V*)v)->data();
  }
  static constexpr ImageListOps ops{length, elements};
};

// A file's slots, linked into one list by its static initialiser, so a slot
// is imaged exactly when the code that owns it is linked in.
struct ImageSlotList {
  const ImageSlot* slots;
  size_t count;
  ImageSlotList* next;
};
void add_image_slots(ImageSlotList* list);

template <size_t N>
struct ImageSlotsRegistration {
  ImageSlotList list;
  explicit ImageSlotsRegistration(const ImageSlot (&slots)[N]) : list{slots, N, nullptr} {
    add_image_slots(&list);
  }
};
#define IMAGE_SLOT(var, kind) ImageSlot{#var, (void*)&(var), (uint32_t)sizeof(var), kind}
// A std::vector whose elements are of the kind.
#define IMAGE_LIST_SLOT(var, kind) \
  ImageSlot{#var, (void*)&(var), (uint32_t)sizeof((var)[0]), kind, &ImageListOf<decltype(var)>::ops}

// The section of the executable that carries the image.
#define HEAP_IMAGE_SECTION ".tovra_heap"

// Writes the image of the current heap to path (after a collection);
// false, with the reason on standard error, when the heap holds something
// an image cannot carry.
bool write_heap_image(const char* path);

// Why a start-up did or did not read the image.
enum HeapImageOutcome {
  HEAP_IMAGE_READ,
  HEAP_IMAGE_ABSENT,        // the executable carries none
  HEAP_IMAGE_REFUSED,       // made by another build, another format or damaged
  HEAP_IMAGE_COLD_ASKED,    // TOVRA_COLD_BOOT is set
};
// Before anything else of the core: maps the arena and fills it from the
// executable's image.  On anything but HEAP_IMAGE_READ nothing has changed
// and start-up boots cold.  TOVRA_COLD_BOOT=1 in the environment boots cold
// always; TOVRA_HEAP_IMAGE_REQUIRED=1 makes a start that finds no image it
// can read exit (status 3) with the reason instead (for tests).
HeapImageOutcome read_heap_image();
// How this process started (for `stats`-like checks and the tests).
extern HeapImageOutcome heap_image_outcome;
