// Making and dropping the resolved forms of code (see resolved.h); the
// evaluator reads and fills them.  Forms live in the C heap, outside
// the series memory, since they are caches that the collector never needs
// to see: a form is dropped with its series, and a refused allocation only
// means the path is found by name.
#include "resolved.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if TOVRA_RESOLVED_FORM

uintptr_t* resolved_slots = nullptr;
uint32_t resolved_slot_count = 0;
uintptr_t* code_slots = nullptr;
uint32_t code_slot_count = 0;
bool resolved_forms_on = true;
static uint32_t highest_slot = 0;        // no entry above it was ever written
static uint32_t highest_code_slot = 0;

// Forms of at most one op (every note of a block's first run, and many
// small bodies) come from a free list of that one size, in chunks kept for
// good: most blocks run once or twice, and a calloc and free for each cost
// start-up more than compiling does.
namespace {
union SmallForm {
  CodeForm form;
  SmallForm* next;
};
SmallForm* small_forms = nullptr;
enum : uint32_t { SMALL_FORMS_CHUNK = 64 };

CodeForm* new_small_form() {
  if (!small_forms) {
    auto* chunk = (SmallForm*)calloc(SMALL_FORMS_CHUNK, sizeof(SmallForm));
    if (!chunk) return nullptr;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(chunk);
#endif
    for (uint32_t i = 0; i < SMALL_FORMS_CHUNK; i++) {
      chunk[i].next = small_forms;
      small_forms = chunk + i;
    }
  }
  SmallForm* f = small_forms;
  small_forms = f->next;
  memset((void*)f, 0, sizeof *f);
  return &f->form;
}

void free_code_form(uintptr_t slot) {
  auto* f = (CodeForm*)slot;
  if (!f) return;
  if (f->count > 1) {
    // A pick's held block may be running its step from these ops: its
    // runner reads them again only while that block keeps its stamp.  The
    // callees held in ops' rooms are cells of a function's kind, whose
    // type byte is never read as a HELD_BLOCK's code.
    static_assert((int)OP_HELD_BLOCK < (int)T_NATIVE || (int)OP_HELD_BLOCK > (int)T_FUNCTION, "a held callee reads as no HELD_BLOCK");
    for (uint32_t i = 0; i < f->count; i++)
      if (f->op[i].code == OP_HELD_BLOCK && f->op[i].kind) block_changed(f->op[i].ctx);
    free(f);
    return;
  }
  auto* s = (SmallForm*)f;
  s->next = small_forms;
  small_forms = s;
}
}  // namespace

void set_resolved_forms(bool on) {
  if (!on && resolved_slots)
    for (uint32_t h = 0; h <= highest_slot; h++) drop_resolved_form(h);
  if (!on && code_slots)
    for (uint32_t h = 0; h <= highest_code_slot; h++) {
      free_code_form(code_slots[h]);
      code_slots[h] = 0;
    }
  resolved_forms_on = on;
}

// The table covers every handle a node can have, reserved once and not
// committed: only the pages of entries written are touched, so it costs
// little more memory than the forms.  A reservation the
// address-space limit refuses leaves forms off.
static bool cover_handle(uintptr_t*& slots, uint32_t& slot_count, uint32_t& highest, SerH h) {
  if (h > highest) highest = h;
  if (slots) return h < slot_count;
  static bool refused = false;
  if (refused) return false;
  // Handles are offsets of 8 bytes into a node arena of at most 16 GiB.
  const size_t count = size_t(1) << 31;
  void* table = mmap(nullptr, count * sizeof(uintptr_t), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (table == MAP_FAILED) {
    refused = true;
    return false;
  }
  slots = (uintptr_t*)table;
  slot_count = (uint32_t)count;
  return h < slot_count;
}

// The form of h in a table, or a new one of size bytes, zeroed; null if
// forms are off or there is no room.
static void* form_in(uintptr_t*& slots, uint32_t& slot_count, uint32_t& highest, SerH h, size_t size) {
  if (!resolved_forms_on || !cover_handle(slots, slot_count, highest, h)) return nullptr;
  if (slots[h]) return (void*)slots[h];
  void* f = calloc(1, size);
  if (!f) return nullptr;
#if defined(__SANITIZE_ADDRESS__)
  // Held only from the table, a mapping the leak checker does not read.
  __lsan_ignore_object(f);
#endif
  slots[h] = (uintptr_t)f;
  return f;
}

FieldForm* make_field_form(SerH ps) {
  return (FieldForm*)form_in(resolved_slots, resolved_slot_count, highest_slot, ps, sizeof(FieldForm));
}

CodeForm* make_code_form(SerH blk, uint32_t count) {
  if (!resolved_forms_on || !cover_handle(code_slots, code_slot_count, highest_code_slot, blk)) return nullptr;
  // Its count, set by the caller, tells free_code_form where it came from.
  void* f = count <= 1 ? (void*)new_small_form() : calloc(1, sizeof(CodeForm) + (count - 1) * sizeof(CodeOp));
  if (!f) return nullptr;
#if defined(__SANITIZE_ADDRESS__)
  if (count > 1) __lsan_ignore_object(f);
#endif
  free_code_form(code_slots[blk]);
  code_slots[blk] = (uintptr_t)f;
  return (CodeForm*)f;
}

#endif
