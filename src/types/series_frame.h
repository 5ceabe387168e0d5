// The argument-frame slots the series handlers read, by short name.
//
// Argument frames follow the action specs of the core boot block: the
// arguments in spec order, each refinement a logic/none cell followed by its
// own arguments.  The slot numbers come from the generated boot_args.h.
#pragma once
#include "boot_args.h"

namespace series_frame {
// Short names for the slots these handlers read, taken from the generated
// frame layouts; select shares find's slots up to /skip size, change
// shares insert's.
static_assert(ARG_select::size == ARG_find::size && ARG_change::count == ARG_insert::count);
enum {
  FIND_PART = ARG_find::part, FIND_RANGE = ARG_find::range, FIND_ONLY = ARG_find::only,
  FIND_CASE = ARG_find::case_, FIND_ANY = ARG_find::any, FIND_WITH = ARG_find::with,
  FIND_WILD = ARG_find::wild, FIND_SKIP = ARG_find::skip, FIND_SIZE = ARG_find::size,
  FIND_MATCH = ARG_find::match, FIND_TAIL = ARG_find::tail, FIND_LAST = ARG_find::last,
  FIND_REVERSE = ARG_find::reverse,
};
enum {
  INS_PART = ARG_insert::part, INS_RANGE = ARG_insert::range, INS_ONLY = ARG_insert::only,
  INS_DUP = ARG_insert::dup, INS_COUNT = ARG_insert::count,
};
enum { COPY_PART = ARG_copy::part, COPY_RANGE = ARG_copy::range, COPY_DEEP = ARG_copy::deep };
enum { REMOVE_PART = ARG_remove::part, REMOVE_RANGE = ARG_remove::range };
enum {
  TRIM_HEAD = ARG_trim::head, TRIM_TAIL = ARG_trim::tail, TRIM_AUTO = ARG_trim::auto_,
  TRIM_LINES = ARG_trim::lines, TRIM_ALL = ARG_trim::all, TRIM_WITH = ARG_trim::with,
  TRIM_STR = ARG_trim::str,
};
enum {
  SORT_CASE = ARG_sort::case_, SORT_SKIP = ARG_sort::skip, SORT_SIZE = ARG_sort::size,
  SORT_COMPARE = ARG_sort::compare, SORT_COMPARATOR = ARG_sort::comparator,
  SORT_PART = ARG_sort::part, SORT_LENGTH = ARG_sort::length, SORT_ALL = ARG_sort::all,
  SORT_REVERSE = ARG_sort::reverse,
};
enum { RANDOM_SEED = ARG_random::seed, RANDOM_SECURE = ARG_random::secure, RANDOM_ONLY = ARG_random::only };
}  // namespace series_frame
