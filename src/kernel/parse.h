// The parse dialect (parse.cpp): rule blocks run over text or blocks, and
// the simple split of text at delimiter characters (the `parse` native).
#pragma once
#include "pos.h"

// Runs the rule block against the input from its index: the position after
// it, or all ones when the rules fail.  A throw out of a paren unwinds as
// the dialect's own exception with its value in *thrown; N_parse catches it.
enum : int { PF_ALL = 1, PF_CASE = 2 };   // options: /all, /case
uint32_t parse_series(const Cell* input, const Pos& rules, int options, int depth, Cell* thrown);
