// The booted-heap image: the heap as the edition's part of start-up leaves
// it, written once at build time and read back at every start instead of
// evaluating the boot scripts again.
//
// The heap is nearly position-independent already: cells name series and
// contexts by handles into the node arena, which is copied as it stands.
// What is not is fixed up on reading: each series' data area is allocated
// afresh and filled, the root cells are found again by their names
// (roots.def), and the other C statics boot sets (handles, symbols, node
// pointers, routine tables) are listed as image slots by the file that owns
// them, each with the kind of what it holds.  The image travels inside the
// executable that wrote it (a section the loader does not map); it carries
// the build id of that link and is refused by any other.
//
// The edition's registration (schemes, wait ready tests, datatype rows,
// native routines: pure C, run before the heap exists) is not imaged:
// start-up runs it in every process, before reading the image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum ImageSlotKind : uint8_t {
  IMAGE_BYTES,       // copied as they stand: handles, symbols, numbers, flags
  IMAGE_NODE,        // pointers to node records in the arena (or null)
};

struct ImageSlot {
  const char* name;     // unique; the image finds each slot by it
  void* address;
  uint32_t size;        // bytes (a multiple of 8 for pointers)
  ImageSlotKind kind;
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

// The section of the executable that carries the image.
#define HEAP_IMAGE_SECTION ".tovra_heap"

// Writes the image of the current heap to path (the caller collects first,
// so that only what is reachable goes in); false, with the reason on standard error, when the heap holds something
// an image cannot carry.
bool write_heap_image(const char* path);

// Why a start-up did or did not read the image.
enum HeapImageOutcome {
  HEAP_IMAGE_READ,
  HEAP_IMAGE_ABSENT,        // the executable carries none
  HEAP_IMAGE_REFUSED,       // made by another build, another format or damaged
  HEAP_IMAGE_COLD_ASKED,    // TOVRA_COLD_BOOT is set (and not 0)
};
// Before anything else of the core: maps the arena and fills it from the
// executable's image.  On anything but HEAP_IMAGE_READ nothing has changed
// and start-up boots cold.  TOVRA_COLD_BOOT=1 in the environment boots cold
// always; TOVRA_HEAP_IMAGE_REQUIRED=1 makes a start that finds no image it
// can read exit (status 3) with the reason instead (for tests).
HeapImageOutcome read_heap_image();
// How this process started (for `stats`-like checks and the tests).
extern HeapImageOutcome heap_image_outcome;
