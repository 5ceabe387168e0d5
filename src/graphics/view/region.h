// Regions: sets of pixels on the integer plane, for damage, clipping and
// the visible parts of faces.
//
// A region is a list of horizontal bands, each band a list of column spans.
// One node type serves both: a band uses `first` (its spans), `low`/`high`
// as its first and last row; a span uses `low`/`high` as its first and last
// column.  All bounds are inclusive.  After every operation:
//   - bands are sorted by row, disjoint, and each holds at least one span;
//   - spans in a band are sorted, disjoint and never touch (a..b, b+1..c
//     would have been joined);
//   - two bands on adjacent rows never hold equal span lists (merged).
// Callers walk the lists directly: band by band from `bands`, span by span
// from each band's `first`, each span standing for the rectangle
// (span.low, band.low) .. (span.high, band.high).
//
// Nodes and handles come from process-wide free lists that grow ten at a
// time and never shrink, so the compositor's per-frame region work touches
// the heap only while the pools warm up.  Only the interpreter thread uses
// regions; the pools have no lock.
#pragma once
#include <cstdint>

namespace gfx {

struct RegionNode {
  RegionNode* first;  // bands: head of the span list
  RegionNode* next;   // next band, or next span in the band
  int32_t low;        // band: first row; span: first column
  int32_t high;       // band: last row;  span: last column (inclusive)
};

struct Region {
  RegionNode* bands;  // null when the region is empty
};

Region* region_new();
void region_free(Region* r);  // null is ignored
void region_clear(Region* r);
inline bool region_empty(const Region* r) { return r->bands == nullptr; }

// Rectangles are x, y of the top-left pixel, width, height.  A width or
// height of zero or less adds and removes nothing (and intersecting with it
// empties the region).
void region_add_rect(Region* r, int32_t x, int32_t y, int32_t w, int32_t h);
void region_subtract_rect(Region* r, int32_t x, int32_t y, int32_t w, int32_t h);
void region_intersect_rect(Region* r, int32_t x, int32_t y, int32_t w, int32_t h);
bool region_overlaps_rect(const Region* r, int32_t x, int32_t y, int32_t w, int32_t h);

// Whole-region operations change `target` in place; `source` is unchanged.
// Any of them may be given the same region twice.
void region_copy(Region* target, const Region* source);
void region_union(Region* target, const Region* source);
void region_subtract(Region* target, const Region* source);
void region_intersect(Region* target, const Region* source);

void region_offset(Region* r, int32_t dx, int32_t dy);

// Reverses a band list or a span list through `next`; returns the new head.
// For moves that must visit rectangles bottom-up or right-to-left.  The
// caller reverses back before handing the region to any other operation.
RegionNode* region_reverse_list(RegionNode* head);

// Bounding box; false (and nothing written) when the region is empty.
bool region_bounds(const Region* r, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// Number of rectangles (spans over all bands).
int region_rect_count(const Region* r);
bool region_contains_point(const Region* r, int32_t x, int32_t y);

}  // namespace gfx
