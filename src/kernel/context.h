// Contexts, binding, functions and objects (context.cpp).  A ContextNode
// holds a key block (word cells in key form: w1 symbol, w2 type-block
// position, w3 canonical symbol) and a value block in the same order.  The
// global context is found through the global index table (canonical symbol
// -> slot); other contexts are searched linearly.
#pragma once
#include "symbols.h"

extern CtxH global_context;
void init_global_context();
Cell* get_global_key(Sym canon);
Cell* get_global_value(Sym canon);
Cell* get_global_key_at(uint32_t slot);
// `alias`: a new spelling of canon; 0 when it spells another word or names
// a global word already.
Sym alias_word(Sym canon, const char* spelling, size_t len);
Cell* define_global(const char* name, uint8_t type, uint32_t w1);
// Drops every global word from slot `keep` on, for a program that binds
// input after input and keeps nothing bound from one to the next.
void drop_global_words_from(uint32_t keep);
// The collector notes each global slot a word it marks is bound to, then
// gives back the slots of unset words nothing refers to.
bool begin_global_slot_marks();
void reclaim_global_slots();
void start_reclaiming_global_slots();
void mark_global_slot(uint32_t slot);
// A global slot given back keeps a key with no canonical symbol until a new
// word takes it.  It is no field of the context (nor of an object made
// from it): reflection, mold and setting fields in turn pass over it.
inline bool is_free_key(const Cell* key) { return VAL_KEY_CANON(key) == 0; }
// The values of a context's fields from slot `first` on, as a new block.
SerH context_values(CtxH c, uint32_t first);

int find_word_index(CtxH c, const Cell* word);            // -1 when absent
Cell* find_word_value(CtxH c, const Cell* word);          // null when absent
Cell* context_field(CtxH c, const char* name);           // the named word's value; null when absent
int find_canon_index(CtxH c, Sym canon);                  // -1 when absent
int bind_word(CtxH c, Cell* word, bool add);
void bind_block(CtxH c, Cell* cells, bool add);
void bind_global_block(Cell* cells);
// Unbinds the words of a block series from its head (deep: nested blocks
// and parens too).
void unbind_block(SerH blk, bool deep);
void bind_global_word(Cell* word);
void rebind_block(CtxH new_ctx, Cell* cells, CtxH old_ctx);
Cell* get_word_value(const Cell* word);     // raises 309 / 300
Cell* get_word_value_unset_ok(const Cell* word);  // raises 309 only
Cell* set_word_value(const Cell* word, const Cell* value);  // raises 309 / 325

CtxH make_context(CtxH parent, uint32_t n, bool share_keys);
CtxH make_context_words(CtxH parent, const Cell* block_cells);

// Functions and objects.
CtxH make_args_context(CtxH parent, SerH spec);
void make_action(Cell* out, SerH spec, int number, uint8_t kind);
bool is_word_block(const Cell* v);
void make_function(Cell* out, const Cell* spec, const Cell* body, CtxH ctx);
void clone_function(Cell* out, const Cell* func, CtxH new_obj, CtxH old_obj);
// A key cell for sym, unbound.
void make_key(Cell* key, Sym sym, uint8_t type = T_WORD);
// A context being made is kept alive by an entry on the call frames until
// it is popped (errors unwind it with the frames).
void push_call_frame_object(CtxH ctx);
void pop_call_frame();
Cell* construct_next_value(CtxH c, Cell*& pos, bool convert_words);
Cell* eval_path_get(const Cell* path);
