// The hash datatype's index: a block whose values are also filed in an
// index so that find and select locate a value without scanning.  The
// series handler calls the upkeep routines whenever a hash's values change.
#pragma once
#include "kernel/value.h"

// Jenkins' lookup2 over the bytes folded to upper case.
uint32_t hash_bytes_nocase(const uint8_t* bytes, uint32_t len);
// The index's faster hash of text, folded to upper case alike.
uint32_t hash_text_key(const uint8_t* bytes, uint32_t len);
// The hash hook of the string kinds: hash_text_key of the text from the index.
uint32_t hash_text_cell(const Cell* v, uint32_t n);
// The whole hash of a value in an index of n slots (n a power of two), its
// tag there; and a tag's home slot 0..n-1, where its probe starts.
uint32_t hash_tag(const Cell* v, uint32_t n);
uint32_t hash_home(uint32_t tag, uint32_t n);
// The fewest slots (a power of two, 16 at least) that file count values
// without a rebuild: at most four values to five slots.
uint32_t hash_index_size(uint64_t count);

// The block value becomes a hash with a fresh index, its slots made for
// room values at least (up to a bound).
void block_to_hash(Cell* block, uint32_t room = 0);
// Rebuilds the index with n slots (0: keep the current count).
void rehash_values(Cell* hash, uint32_t n);

// Record search through the index; start + len when nothing matches.
uint32_t hash_find_value(const Cell* hash, uint32_t start, uint32_t len, const Cell* pat,
                         uint32_t count, bool case_sensitive, bool backward, uint32_t skip);

// Upkeep around a change of the values in [index, index + old_count) into
// new_count values: call hash_before_replace before the block changes and
// hash_after_replace after it.
void hash_before_replace(const Cell* hash, uint32_t index, uint32_t old_count, uint32_t new_count);
void hash_after_replace(Cell* hash, uint32_t index, uint32_t new_count);

// The plain insert's tail case (insert_plain in series.h): whether one
// value appended at the hash's tail can be filed at once, with room in the
// index and no rehash due (the hash has its index); and that filing, of the
// value written at the old tail.
bool hash_files_at_tail(const Cell* hash);
void hash_file_at_tail(const Cell* hash, uint32_t at);
