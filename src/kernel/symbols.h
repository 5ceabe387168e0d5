// Symbols and words (symbols.cpp): one process-wide table; spellings that
// differ only in case are distinct symbols sharing a canonical symbol, which
// binding and comparison use.  Names hash with the 24-bit CRC over
// case-folded bytes.
#pragma once
#include "series_memory.h"

// The case tables every case-insensitive operation folds through: symbols,
// the scanner, parse, comparison, find, hashing, sort and the case natives.
extern const uint8_t lower_case_table[256];
extern const uint8_t upper_case_table[256];
void init_symbol_table();
uint32_t compute_crc24(const uint8_t* bytes, size_t len);
uint32_t hash_name(const uint8_t* bytes, size_t len);
Sym intern_word(const char* bytes, size_t len = 0);   // len 0: up to the NUL
// A spelling read from text at run time: reclaimed once no word refers to it.
Sym intern_transient(const char* bytes, size_t len);
void begin_transient_words();   // start_reclaiming_words (gc.h) calls it
Sym canonical_word(const char* name);   // the canonical symbol of a spelling (interned)
// A new spelling of canon; 0 when it spells another word already (alias_word
// of context.h also refuses one that names a global word).
Sym alias_symbol(Sym canon, const char* spelling, size_t len);
// Read on every evaluation step (op words after a value), so inline.
extern SerH symbol_series;
inline Sym canonical_of(Sym s) { return BLK_AT(symbol_series, s)->w1; }
inline bool symbols_ready() { return symbol_series != 0; }
// The symbol cells by number (word 1 of each: its canonical symbol), for a
// walk that looks up many while it interns none; valid until the next intern.
inline const Cell* symbol_cells() { return BLK_HEAD(symbol_series); }
const char* symbol_name(Sym s);          // NUL-terminated spelling
uint32_t symbol_name_len(Sym s);
Sym get_last_symbol();
int compare_words(const Cell* a, const Cell* b, bool strict);
void init_word(Cell* c, Sym s, uint8_t type = T_WORD);
void init_word_from(Cell* c, const Cell* word);
void append_word(SerH blk, Sym s);
inline Sym VAL_CANON(const Cell* w) { return canonical_of(VAL_SYM(w)); }
int find_word_id(const Sym* table, const Cell* word, int first, int last, int dflt);
int find_symbol_position(const Sym* zero_terminated, Sym s);
bool word_is(const Sym* table, const Cell* word, int n);   // entry n is the word's own spelling

// Reclaiming words: the collector notes each symbol a word it marks spells,
// then gives back the transient symbols nothing refers to (the global slots
// of unset words go the same way: context.h).
extern uint8_t* symbol_marks;
extern uint32_t symbol_mark_count;
bool symbol_is_transient(Sym s);
// The collector begins the global slots' marks (context.h) once these
// began, and reclaims the slots before the words.
bool begin_word_marks();     // false: this collection reclaims no word
inline void cancel_word_marks() { symbol_mark_count = 0; }
void reclaim_words();        // after marking, before the sweep
