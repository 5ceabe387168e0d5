// Symbols, words, contexts and binding, as the core interface gives them:
// the symbol table (symbols.h) and contexts, functions and objects
// (context.h).
#pragma once
#include "symbols.h"
#include "context.h"
