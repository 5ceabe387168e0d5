// Damage-driven redraw, counted where pixels would reach the screen: the
// null window backend counts the rectangles and pixels it is handed, so a
// change to one face must send exactly that face's rectangle, and nothing
// when nothing changed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/faces.h"
#include "graphics/view_internal.h"
#include "host/host.h"
#include "host/options.h"
#include "kernel/boot.h"
#include "ports/event_port.h"
#include "ports/subsystem.h"

namespace {

void boot_once() {
  static bool booted = false;
  if (booted) return;
  unsetenv("DISPLAY");
  boot_options.flags |= BOOT_QUIET | BOOT_NOWINDOW | BOOT_SECURE_GIVEN;
  boot_interpreter();
  // What the view editions add to the table of the test programs' edition.
  start_subsystem(events_subsystem);
  add_subsystem_hooks(view_subsystem);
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
