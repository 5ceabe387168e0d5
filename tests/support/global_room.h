// Room in the global context for programs that load input after input in
// one process (the round-trip fuzz targets).
//
// Loading binds words into the global context (construction syntax binds
// its block at scan time, load binds what it read), and the context has a
// fixed room.  The collector gives back the words nothing refers to, but a
// target that holds its inputs can still fill it, and then every load of a word not seen before raises globals-full: the
// interpreter's proper answer, but it would make a round trip fail on what
// earlier inputs left rather than on the input itself, and stop the target
// from covering new words at all.  So, before an input, the words bound
// since the first call are dropped whenever the room left could not take
// all the words of that input.  Only for programs that keep no value bound to
// those words from one input to the next, and call this outside any
// evaluation.
#pragma once
#include <cstddef>

#include "kernel/eval.h"


namespace global_room {

// Words an input can bind beyond those it spells (none, true, false, self
// and the like that mold writes).
enum { SLACK = 256 };

// Drops the words bound since the first call when fewer than `words` +
// SLACK slots are left; true when it did.
inline bool make_room(size_t words) {
  static const uint32_t keep = CTX_LEN(global_context);   // the words of start-up stay
  SerH keys = CTX_KEYS(global_context);
  uint32_t len = SER_TAIL(keys);
  // A series takes units up to one short of its room (the terminator).
  if ((size_t)len + words + SLACK < SER_ROOM(keys) - 1) return false;
  drop_global_words_from(keep);
  return true;
}

}  // namespace global_room
