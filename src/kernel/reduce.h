// reduce and reduce/only (reduce.cpp): a block's expressions evaluated into
// a new block, left in the result cell.
#pragma once
#include "series_memory.h"

Cell* reduce_block(SerH blk, uint32_t index);
// reduce/only: words in keywords (a block, else the zero-terminated symbols)
// stay words; other words give their values, paths are read.
Cell* reduce_block_words(SerH blk, uint32_t index, const Cell* keywords, const Sym* symbols);
