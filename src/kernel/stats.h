// Statistics (stats.cpp): what the `stats` native answers.
#pragma once
#include "value.h"

// The total memory in use (an integer), or a block of the counts of one
// kind (the evaluator's cleared after when clear is set).
enum StatsKind { STATS_TOTAL, STATS_POOLS, STATS_TYPES, STATS_SERIES, STATS_FRAMES, STATS_RECYCLE, STATS_EVALS };
Cell* memory_stats(StatsKind kind, bool clear);
SerH stats_types_block();              // [datatype-word count ...] over live blocks
SerH make_evals_stats_block(bool clear);   // evaluations, calls, blocks
