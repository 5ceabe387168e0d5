// The position actions (head, tail, next, back, skip, at, head?, tail?,
// index?, length?, pick, first...tenth, last), written once for every
// datatype that has a position: the series kinds, image and port.
//
// The arithmetic is the same for all of them; what differs is how a
// datatype stores its index and fetches an element.  So this file answers
// with a step (move the index, answer a value, fetch the element at a
// position, none, or past the end) and the datatype's handler carries it
// out.  The span says where the positions lie: the series kinds and image
// count from their index clamped to the tail (a series that shrank under a
// value leaves the value's index alone), a port from its index as stored.
#include "series_frame.h"
#include "series.h"
#include "kernel/error.h"

using namespace series_frame;

// Offsets of skip, at, pick and poke: integer, truncated decimal, or logic
// (true 1, false 2).
int64_t series_offset(const Cell* c) {
  switch (c->type) {
    case T_INTEGER: return VAL_INT(c);
    case T_DECIMAL: {
      double d = get_double(c);
      if (d >= 4294967296.0) return 4294967296LL;
      if (d <= -4294967296.0) return -4294967296LL;
      return (int64_t)d;
    }
    case T_LOGIC: return VAL_LOGIC(c) ? 1 : 2;
    default: raise_error_arg(ERR_INVALID_ARG, c);
  }
}

static uint32_t limit_index(int64_t i, uint32_t tail) {
  return i < 0 ? 0 : i > (int64_t)tail ? tail : (uint32_t)i;
}

// Offset 1 is the element at base, -1 the one before it, 0 none of them.
static int64_t offset_position(const PositionSpan& span, int64_t off) {
  if (off == 0) return -1;
  int64_t p = (int64_t)span.base + off - (off > 0 ? 1 : 0);
  return p < 0 || p >= (int64_t)span.reach ? -1 : p;
}

int64_t series_pick_position(const Cell* series, const Cell* offset) {
  return offset_position(position_span(VAL_INDEX(series), VAL_TAIL(series)), series_offset(offset));
}

PositionStep position_step(int action, const PositionSpan& span, const Cell* arg) {
  switch (action) {
    case A_HEAD: return {POS_MOVE, 0, nullptr};
    case A_TAIL: return {POS_MOVE, span.tail, nullptr};
    case A_HEADQ: return {POS_ANSWER, 0, result_logic(span.index == 0)};
    case A_TAILQ: return {POS_ANSWER, 0, result_logic(span.index >= span.tail)};
    case A_NEXT: return {POS_MOVE, span.base < span.tail ? span.base + 1 : span.index, nullptr};
    case A_BACK: return {POS_MOVE, span.base > 0 ? span.base - 1 : span.index, nullptr};
    case A_SKIP: {
      int64_t off = series_offset(arg);
      if (arg->type == T_LOGIC) off -= 1;   // skip true stays, skip false moves one
      return {POS_MOVE, limit_index((int64_t)span.base + off, span.tail), nullptr};
    }
    case A_AT: {
      int64_t off = series_offset(arg);
      return {POS_MOVE, limit_index((int64_t)span.base + off - (off > 0 ? 1 : 0), span.tail), nullptr};
    }
    case A_INDEXQ: return {POS_ANSWER, 0, result_int((int32_t)span.base + 1)};
    case A_LENGTHQ:
      return {POS_ANSWER, 0, result_int((int32_t)(span.base < span.tail ? span.tail - span.base : 0))};
    case A_PICK: {
      int64_t p = offset_position(span, series_offset(arg));
      if (p < 0) return {POS_NONE, 0, nullptr};
      return {POS_ELEMENT, (uint32_t)p, nullptr};
    }
    case A_FIRST: case A_SECOND: case A_THIRD: case A_FOURTH: case A_FIFTH:
    case A_SIXTH: case A_SEVENTH: case A_EIGHTH: case A_NINTH: case A_TENTH: {
      uint64_t p = (uint64_t)span.base + (uint64_t)(action - A_FIRST);
      if (p >= span.reach) return {POS_PAST_END, 0, nullptr};
      return {POS_ELEMENT, (uint32_t)p, nullptr};
    }
    case A_LAST:
      if (span.base >= span.reach) return {POS_PAST_END, 0, nullptr};
      return {POS_ELEMENT, span.reach - 1, nullptr};
    default:
      return {POS_NOT_POSITION, 0, nullptr};
  }
}
