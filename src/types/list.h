// The list datatype: values in a doubly linked chain of nodes.
//
// A list value: w1 the value series (a block, one cell per node ever
// allocated: node k holds cell k - 2), w2 the current node (0 = the tail),
// w3 the links series of 8-byte {next, previous} entries.  Entry 0 is
// {first, last} and doubles as the tail node, so the chain is a ring through
// it; entry 1 is {free-list head, free count}.  A free node has previous -1.
#pragma once
#include "kernel/value.h"

// The block in c (from index 0, tail count) becomes a list: linked, its
// values are the nodes in order; unlinked, it is an empty list with room
// for count nodes.
void new_list(Cell* c, uint32_t count, bool linked);
// The node where a record of count pattern cells matches, or 0.  limit 0
// searches to the tail.
uint32_t list_find_value(const Cell* list, uint32_t start, uint32_t limit, const Cell* pat,
                         uint32_t count, bool case_sensitive, bool last, bool reverse, uint32_t skip);
// Frees the nodes from `from` up to (not including) `upto`.
void list_free_nodes(const Cell* list, uint32_t from, uint32_t upto);
// reverse: the nodes from the current one (all, or as many as range
// counts) relinked in reverse order; the result names the new first node.
Cell* reverse_list(Cell* list, const Cell* range);
