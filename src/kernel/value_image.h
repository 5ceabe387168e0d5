// Value images: a scanned block stored in the form it has in memory, so it
// can be loaded again without scanning.
//
// The build scans the boot block and the component scripts once
// (tools/bootimage) and stores them as images; every start then loads its
// blocks from the image instead of inflating and scanning the same text
// again, which was most of start-up.  An image holds only what the scanner
// makes: unbound words, strings, blocks and paths, and scalar values.
//
// Layout (little-endian, the machine's own cells):
//   "TVIMAGE1"
//   u32 symbol count, then each spelling: u32 length, bytes
//   u32 series count, then each series, every one after the series it
//   refers to (the last is the root block):
//     u8 width (1: bytes, 16: cells), u32 tail, then the tail bytes, or the
//     tail cells and the end cell (which carries the closing line flag).
//     In a stored cell a word's symbol is an index into the spellings and a
//     series handle is an index of an earlier series.
#pragma once
#include <string>

#include "symbols.h"

// True when the bytes start as an image does.
bool is_value_image(const uint8_t* data, size_t size);

// Writes the block and everything in it; false (with the reason) when it
// holds a value an image cannot carry (a bound word, an object, ...).
bool write_value_image(SerH blk, std::string& out, std::string& why);

// The root block of an image, built anew; 0 when the image is malformed.
// Nothing keeps the block: the caller saves or pins it before the next
// allocation.
SerH load_value_image(const uint8_t* data, size_t size);
