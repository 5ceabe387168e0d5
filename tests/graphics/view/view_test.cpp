// Damage-driven redraw, counted where pixels would reach the screen: the
// null window backend counts the rectangles and pixels it is handed, so a
// change to one face must send exactly that face's rectangle, and nothing
// when nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphics/faces.h"
#include "graphics/view/view_internal.h"
#include "host/host.h"
#include "host/options.h"
#include "kernel/boot.h"
#include "ports/event_port.h"
#include "ports/subsystem.h"
#include "types/image.h"

namespace {

void boot_once() {
  static bool booted = false;
  if (booted) return;
  unsetenv("DISPLAY");
  boot_options.flags |= BOOT_QUIET | BOOT_NOWINDOW | BOOT_SECURE_GIVEN;
  boot_interpreter();
  // What the view editions add to the table of the test programs' edition.
  register_subsystem_tables(events_subsystem);
  start_subsystem(events_subsystem);
  register_subsystem_tables(view_subsystem);
  register_component_tables(view_subsystem);
  load_subsystem_component(view_subsystem);
  booted = true;
}

void eval(const char* text) { do_string(text); }

struct Counts {
  uint64_t rects, pixels;
};

Counts counts() {
  gfx::ViewWindow* w = gfx::view_window_at(0);
  if (!w || !w->os) return {0, 0};
  const NullWindowState* s = null_window_state(w->os);
  return {s->put_calls, s->put_pixels};
}

class Redraw : public ::testing::Test {
 protected:
  void SetUp() override {
    boot_once();
    // A 100x100 window holding a 10 x 10 grid of opaque 10x10 faces.
    eval(
        "clear system/view/screen-face/pane "
        "show system/view/screen-face "
        "cells: copy [] "
        "repeat y 10 [repeat x 10 [append cells make face [offset: as-pair x - 1 * 10 y - 1 * 10 "
        "size: 10x10 edge: none color: 0.0.0]]] "
        "win: make face [offset: 0x0 size: 100x100 edge: none color: 0.0.0 pane: cells] "
        "append system/view/screen-face/pane win "
        "show system/view/screen-face");
  }
};

TEST_F(Redraw, OpeningPaintsTheWholeWindowOnce) {
  Counts c = counts();
  EXPECT_EQ(c.rects, 1u);
  EXPECT_EQ(c.pixels, 10000u);
}

TEST_F(Redraw, OneFaceSendsOneRectangle) {
  Counts before = counts();
  eval("cells/45/color: 255.0.0 show cells/45");
  Counts after = counts();
  EXPECT_EQ(after.rects - before.rects, 1u);
  EXPECT_EQ(after.pixels - before.pixels, 100u);
}

TEST_F(Redraw, TwoApartFacesSendTwoRectangles) {
  Counts before = counts();
  eval("cells/1/color: 1.2.3 cells/100/color: 1.2.3 show reduce [cells/1 cells/100]");
  Counts after = counts();
  EXPECT_EQ(after.rects - before.rects, 2u);
  EXPECT_EQ(after.pixels - before.pixels, 200u);
}

TEST_F(Redraw, NeighboursJoinIntoOneRectangle) {
  Counts before = counts();
  eval("show reduce [cells/1 cells/2 cells/11 cells/12]");
  Counts after = counts();
  EXPECT_EQ(after.rects - before.rects, 1u);
  EXPECT_EQ(after.pixels - before.pixels, 400u);
}

TEST_F(Redraw, NothingChangedNothingSent) {
  Counts before = counts();
  eval("cells/3/changes: 'offset show cells/3");
  Counts after = counts();
  EXPECT_EQ(after.rects, before.rects);
}

TEST_F(Redraw, HideAndMove) {
  Counts before = counts();
  eval("hide cells/50");
  Counts mid = counts();
  EXPECT_EQ(mid.rects - before.rects, 1u);
  EXPECT_EQ(mid.pixels - before.pixels, 100u);
  // Moving an opaque face by 3 columns: its pixels scroll, and only the
  // two bare strips are drawn again (one on each side), 3x10 each.
  eval("f: make face [offset: 20x20 size: 10x10 edge: none color: 255.255.0] append win/pane f show win "
       "f/offset: 23x20 f/changes: 'offset");
  Counts b2 = counts();
  eval("show f");
  Counts a2 = counts();
  gfx::ViewWindow* w = gfx::view_window_at(0);
  EXPECT_EQ(null_window_state(w->os)->scroll_calls > 0, true);
  EXPECT_EQ(a2.pixels - b2.pixels, 30u);
}

}  // namespace

// ---- events: what a window reports, through the queue, to the feels ----------------

namespace {

std::string eval_text(const char* text) {
  Cell r = *do_string(text);
  if (r.type != T_STRING) return "?";
  return std::string((const char*)VAL_BIN(&r), count_remaining_units(&r));
}

WindowNews news(int kind, int x = 0, int y = 0) {
  WindowNews n{};
  n.kind = kind;
  n.x = x;
  n.y = y;
  return n;
}

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    boot_once();
    eval(
        "log: copy [] "
        "clear system/view/screen-face/pane show system/view/screen-face "
        "system/view/focal-face: none system/view/caret: none "
        "btn: make face [offset: 10x10 size: 30x20 edge: none text: \"btn\" feel: make face/feel ["
        "  engage: func [f a e] [append log reduce [a either a = 'key [e/key] [e/offset]]] "
        "  over: func [f o p] [append log reduce ['over o]]]] "
        "win: make face [offset: 0x0 size: 100x100 edge: none pane: reduce [btn] feel: make face/feel ["
        "  detect: func [f e] [either all [e/type = 'key e/key = #\"x\"] [none] [e]]]] "
        "append system/view/screen-face/pane win show system/view/screen-face "
        "loop 40 [wait 0] clear log");
  }
  void send(const WindowNews& n) { gfx::view_window_news(0, n); }
  std::string log() {
    // The port's awake takes one event a time.
    eval("loop 40 [wait 0]");
    return eval_text("mold log");
  }
};

TEST_F(Events, PressDragOutAndBackRelease) {
  send(news(WN_MOTION, 20, 20));
  WindowNews d = news(WN_BUTTON_DOWN, 20, 20);
  d.button = 1;
  send(d);
  send(news(WN_MOTION, 80, 80));
  send(news(WN_MOTION, 25, 15));
  WindowNews u = news(WN_BUTTON_UP, 25, 15);
  u.button = 1;
  send(u);
  EXPECT_EQ(log(), "[over true down 10x10 away 70x70 over 15x5 up 15x5]");
}

TEST_F(Events, SecondButtonWhileHeldIsIgnoredAndDeactivationReleases) {
  WindowNews d = news(WN_BUTTON_DOWN, 20, 20);
  d.button = 1;
  send(d);
  WindowNews r = news(WN_BUTTON_DOWN, 20, 20);
  r.button = 3;
  send(r);
  send(news(WN_FOCUS_OUT, 20, 20));
  EXPECT_EQ(log(), "[down 10x10 up 10x10]");
}

TEST_F(Events, WheelNotches) {
  eval("system/view/focal-face: btn");
  WindowNews w = news(WN_WHEEL);
  w.wheel = 120;  // one notch away from the user
  send(w);
  w.mods = EVM_SHIFT;
  send(w);
  w.mods = EVM_CONTROL;
  send(w);
  w.mods = 0;
  w.wheel = -60;  // half a notch towards: nothing yet
  send(w);
  EXPECT_EQ(log(), "[scroll-line 0x-3 scroll-line 0x-1 scroll-page 0x-1]");
  send(w);
  EXPECT_EQ(log(), "[scroll-line 0x-3 scroll-line 0x-1 scroll-page 0x-1 scroll-line 0x3]");
}

TEST_F(Events, KeysNeedAFocalFaceAndACaret) {
  WindowNews k = news(WN_KEY);
  k.chr = 'a';
  send(k);
  eval("system/view/focal-face: btn");
  send(k);
  EXPECT_EQ(log(), "[]");
  eval("system/view/caret: copy \"\"");
  send(k);
  k.chr = 127;  // the delete key
  send(k);
  k.chr = 'x';  // the window's detect swallows it
  send(k);
  EXPECT_EQ(log(), "[key #\"a\" key #\"^~\"]");
}

}  // namespace

// ---- the pixel helpers the effect pipeline uses ----------------------------------------

namespace {

TEST_F(Redraw, BlendModesAndClip) {
  gfx::ViewWindow* w = gfx::view_window_at(0);
  ASSERT_NE(w, nullptr);
  SaveMark keep;
  Cell src, dst;
  new_image(nullptr, 4, 1, &src);
  new_image(nullptr, 4, 1, &dst);
  uint32_t* s = image_pixels(&src);
  uint32_t* d = image_pixels(&dst);
  struct Case {
    int mode;
    uint32_t key, source, target, want;
  } cases[] = {
      {0, 0x00FF00FF, 0x00FF00FF, 0x00000001, 0x00000001},   // the key colour is left out
      {0, 0x00FF00FF, 0x00123456, 0x00000001, 0x00123456},
      {1, 100, 0x00101010, 0x00000001, 0x00000001},          // luma 16, not above the key
      {1, 100, 0x00F0F0F0, 0x00000001, 0x00F0F0F0},
      {2, 0, 0x00102030, 0x7F000000, 0x00102030},            // opaque: copied whole
      {2, 0, 0xFF102030, 0x00405060, 0x00405060},            // clear: target stays
      {2, 0, 0x80FF0000, 0x110000FF, 0x117F0080},            // half: mixed, target's T kept
  };
  for (const Case& c : cases) {
    s[0] = c.source;
    d[0] = c.target;
    gfx::view_set_clip(w, nullptr, 0, 0, 100, 100);
    gfx::view_blend_image_rect(w, &dst, 0, 0, 1, 1, &src, 0, 0, c.key, c.mode, false);
    EXPECT_EQ(d[0], c.want) << "mode " << c.mode << " source " << std::hex << c.source;
  }
  // Nothing is written outside the clip.
  s[2] = 0x00ABCDEF;
  d[2] = 0x00000002;
  gfx::view_set_clip(w, nullptr, 0, 0, 2, 1);
  gfx::view_blend_image_rect(w, &dst, 0, 0, 4, 1, &src, 0, 0, 0, 2, false);
  EXPECT_EQ(d[2], 0x00000002u);
  gfx::image_fill_transparent(&dst);
  EXPECT_EQ(d[3], 0xFFFFFFFFu);
}

// A copy or an opaque blend moves exactly the pixels whose target lies in
// the rectangle, the clip and the target image and whose source lies in the
// source image; the screen gets that many pixels too.
TEST_F(Redraw, CopiesAreCutToSourceAndTarget) {
  gfx::ViewWindow* w = gfx::view_window_at(0);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->sx, 1.0);
  ASSERT_EQ(w->sy, 1.0);
  SaveMark keep;
  const int32_t SW = 5, SH = 4, TW = 6, TH = 5;
  const uint32_t UNTOUCHED = 0x00ABCDEF;
  Cell src, dst;
  new_image(nullptr, SW, SH, &src);
  new_image(nullptr, TW, TH, &dst);
  for (int32_t i = 0; i < SW * SH; i++) image_pixels(&src)[i] = 0x00010000u * (uint32_t)(i + 1);
  struct Case {
    int32_t x, y, width, height, src_x, src_y;
  } cases[] = {
      {0, 0, 6, 5, 0, 0},     // source smaller than target: its right and bottom edges cut
      {1, 1, 3, 2, 1, 1},     // all inside
      {0, 0, 6, 5, -2, -1},   // source starts before the image: left and top cut
      {2, 1, 6, 6, 3, 2},     // past the target's and the source's far edges
      {-2, -1, 4, 4, 0, 0},   // target rectangle starts outside the target image
      {0, 0, 3, 3, 5, 0},     // source just right of the image: nothing
      {0, 0, 3, 3, 0, 4},     // source just below: nothing
      {0, 0, 3, 3, -3, -3},   // source wholly before the image: nothing
      {1, 0, 4, 5, -1, 2},    // mixed: left cut, bottom cut
  };
  const int32_t clip_x = 1, clip_y = 0, clip_w = 4, clip_h = 5;
  for (const Case& c : cases) {
    uint32_t want[TW * TH];
    uint64_t screen_pixels = 0;  // the same rectangle sent to the screen, whose image is the backing
    for (int32_t ty = 0; ty < TH; ty++)
      for (int32_t tx = 0; tx < TW; tx++) {
        int32_t sx = tx - c.x + c.src_x, sy = ty - c.y + c.src_y;
        bool in_rect = tx >= c.x && tx < c.x + c.width && ty >= c.y && ty < c.y + c.height;
        bool in_clip = tx >= clip_x && tx < clip_x + clip_w && ty >= clip_y && ty < clip_y + clip_h;
        bool in_source = sx >= 0 && sx < SW && sy >= 0 && sy < SH;
        want[ty * TW + tx] = in_rect && in_clip && in_source ? image_pixels(&src)[sy * SW + sx] : UNTOUCHED;
      }
    for (int32_t ty = c.y; ty < c.y + c.height; ty++)
      for (int32_t tx = c.x; tx < c.x + c.width; tx++) {
        int32_t sx = tx - c.x + c.src_x, sy = ty - c.y + c.src_y;
        bool in_clip = tx >= clip_x && tx < clip_x + clip_w && ty >= clip_y && ty < clip_y + clip_h;
        if (in_clip && sx >= 0 && sx < SW && sy >= 0 && sy < SH) screen_pixels++;
      }
    for (int routine = 0; routine < 3; routine++) {
      std::fill(image_pixels(&dst), image_pixels(&dst) + TW * TH, UNTOUCHED);
      gfx::view_set_clip(w, nullptr, clip_x, clip_y, clip_w, clip_h);
      Counts before = counts();
      if (routine == 0)
        gfx::view_copy_image_rect(w, &dst, c.x, c.y, c.width, c.height, &src, c.src_x, c.src_y, true);
      else if (routine == 1)
        gfx::view_blend_image_rect(w, &dst, c.x, c.y, c.width, c.height, &src, c.src_x, c.src_y, 0, 2, false);
      else
        gfx::view_copy_image_rect(w, nullptr, c.x, c.y, c.width, c.height, &src, c.src_x, c.src_y, true);
      std::string where = "case " + std::to_string(&c - cases) + " routine " + std::to_string(routine);
      if (routine == 2) {
        EXPECT_EQ(counts().pixels - before.pixels, screen_pixels) << where;
        continue;
      }
      for (int32_t i = 0; i < TW * TH; i++)
        EXPECT_EQ(image_pixels(&dst)[i], want[i]) << where << " pixel " << i % TW << "x" << i / TW;
    }
  }
}

}  // namespace

namespace {

TEST_F(Events, IteratedFacesReplayTheirItem) {
  eval(
      "clear system/view/screen-face/pane show system/view/screen-face "
      "cell: make face [size: 20x20 edge: none feel: make face/feel ["
      "  over: func [f o p] [append log reduce ['over o f/text]]]] "
      "grid: make face [offset: 0x0 size: 100x20 edge: none pane: func [f n] ["
      "  either pair? n [1 + to integer! n/x / 20] ["
      "    if n <= 5 [cell/offset: as-pair n - 1 * 20 0 cell/text: n cell]]]] "
      "append system/view/screen-face/pane grid show system/view/screen-face "
      "loop 40 [wait 0] clear log");
  send(news(WN_MOTION, 45, 5));   // item 3
  send(news(WN_MOTION, 65, 5));   // item 4
  EXPECT_EQ(log(), "[over true 3 over false 3 over true 4]");
}

}  // namespace
