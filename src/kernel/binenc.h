// Binary text encodings shared by mold, the scanner and enbase/debase.
#pragma once
#include <string>

#include "pos.h"

SerH encode_binary(const uint8_t* bytes, size_t n, int base);   // 2, 16, 64
bool decode_binary(const uint8_t* text, size_t n, int base, SerH* out);

// Appends the text of n bytes in base 2, 16 or 64 (any other base: 16);
// with breaks, the line layout mold uses.
void encode_binary_text(std::string& out, const uint8_t* bytes, size_t n, int base, bool breaks);
Cell* N_enbase(Cell* args, Pos* pos);
Cell* N_debase(Cell* args, Pos* pos);
