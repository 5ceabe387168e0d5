// Statistics: the counts the `stats` native answers, gathered from the
// memory manager, the collector's series and the evaluator.
#include "stats.h"
#include "boot.h"
#include "boot_consts.h"
#include "eval.h"
#include "memory.h"
#include "print.h"
#include "words.h"

#include <cstdio>

// Adds one series' cells to the counts in ctx, an array indexed by type; only series of 16-byte
// units are read as cells. A type past T_MAX is printed with the series handle, index and tail,
// and not counted.
static void count_types(SeriesNode* s, void* ctx) {
  if (s->width != 16) return;
  int64_t* counts = (int64_t*)ctx;
  const Cell* c = (const Cell*)s->data;
  for (uint32_t i = 0; i < s->tail; i++) {
    if (c[i].type < T_MAX) counts[c[i].type]++;
    else print_format_line(boot_level > 0 ? boot_text(BT_STATS_STATS_BAD_SERIES_VALUE_D_IN) : BT_STATS_STATS_BAD_SERIES_VALUE_D_IN_TEXT,
                           (int)c[i].type, (unsigned)ser_handle(s), (int)i, (int)s->tail);
  }
}

SerH stats_types_block() {
  int64_t counts[T_MAX] = {};
  for_each_live_series(count_types, counts);
  // Held from here on: out is on no save stack, so collection waits until the caller stores it.
  GcBlock block;
  // Room for two cells per type: its datatype word, then its count.
  SerH out = make_block(nullptr, 2 * T_MAX);
  for (int t = 0; t < T_MAX; t++) {
    Cell* key = append_value(out);
    // The global key at position t when the global context has that many slots; otherwise a word
    // interned from the type's name plus "!".
    Cell* gk = global_context && (uint32_t)t < CTX_LEN(global_context) ? get_global_key_at(t) : nullptr;
    if (gk) {
      *key = *gk;
    } else {
      char name[32];
      snprintf(name, sizeof name, "%s!", datatype_names[t]);
      init_word(key, intern_word(name));
    }
    // Counts beyond INT32_MAX are clamped to INT32_MAX.
    set_integer(append_value(out), counts[t] > INT32_MAX ? INT32_MAX : (int32_t)counts[t]);
  }
  return out;
}

SerH make_evals_stats_block(bool clear) {
  SerH b = make_block(nullptr, 3);
  set_integer(append_value(b), (int32_t)ev.evals);
  set_integer(append_value(b), (int32_t)ev.calls);
  set_integer(append_value(b), (int32_t)ev.blocks);
  // Reset only after all three counts are read.
  if (clear) ev.evals = ev.calls = ev.blocks = 0;
  return b;
}

Cell* memory_stats(StatsKind kind, bool clear) {
  SerH out;
  switch (kind) {
    case STATS_POOLS: out = stats_pools_block(); break;
    case STATS_TYPES: out = stats_types_block(); break;
    case STATS_SERIES: out = stats_series_block(); break;
    case STATS_FRAMES: out = stats_frames_block(); break;
    case STATS_RECYCLE: out = stats_recycle_block(); break;
    case STATS_EVALS: out = make_evals_stats_block(clear); break;
    default: return stats_total();
  }
  // Answered in the shared STATS_CELL, which the caller copies at once.
  set_series(STATS_CELL, T_BLOCK, out, 0);
  return STATS_CELL;
}
