// The event queue and port, and the clipboard port (in-process text: the
// tests run without a display).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/host.h"
#include "host/options.h"
#include "kernel/boot.h"
#include "kernel/mold.h"
#include "ports/event_port.h"
#include "ports/subsystem.h"

namespace {

// Boots once per process for the fixture and the clipboard test alike; DISPLAY is removed before
// boot so no step can reach a real display, and the events subsystem is registered before it is
// started.
void boot_once() {
  static bool booted = false;
  if (booted) return;
  unsetenv("DISPLAY");
  boot_options.flags |= BOOT_QUIET | BOOT_NOWINDOW | BOOT_SECURE_GIVEN;
  boot_interpreter();
  register_subsystem_tables(events_subsystem);   // the graphical editions carry it
  start_subsystem(events_subsystem);
  booted = true;
}

// Takes a copy of the cell that do_string answers, so the caller holds the result by value.
Cell eval(const char* text) { return *do_string(text); }

// Molds with no flags and builds the string from the series' head, its length taken from the
// series tail.
std::string eval_mold(const char* text) {
  Cell r = eval(text);
  SerH s = mold_to_string(&r, 0);
  return std::string((const char*)STR_HEAD(s), SER_TAIL(s));
}

class EventPort : public ::testing::Test {
 protected:
  void SetUp() override {
    boot_once();
    // Rebinds ev-port for each test and picks until none comes back, so events left by an earlier
    // test never reach this one.
    eval("ev-port: open [scheme: 'event] while [pick ev-port 1] []");
  }
};

TEST_F(EventPort, EmptyQueue) {
  EXPECT_EQ(eval_mold("pick ev-port 1"), "none");
  // `first` on an empty queue raises; the test reads error code 315 rather than a value.
  EXPECT_EQ(eval_mold("get in disarm try [first ev-port] 'code"), "315");
}

TEST_F(EventPort, EventsQueueInOrderWithOneTimeEvent) {
  queue_gui_event(0, 1.0, 1.0, EVT_TIME, 0, 0, 0, 0, 0, 1);
  queue_gui_event(0, 1.0, 1.0, EVT_DOWN, 0, 0, 5, 6, 0, 2);
  queue_gui_event(0, 1.0, 1.0, EVT_TIME, 0, 0, 0, 0, 0, 3);
  queue_gui_event(0, 1.0, 1.0, EVT_KEY, 'a', 0, 0, 0, 0, 4);
  queue_gui_event(-1, 1.0, 1.0, EVT_KEY, 'b', 0, 0, 0, 0, 5);   // not our window: dropped
  // Of five events, the key for window -1 is dropped and the third (time 3) replaces the first
  // time event, leaving three in the order DOWN, TIME, KEY.
  EXPECT_EQ(count_queued_events(), 3u);
  uint32_t types[3], times[3];
  for (int i = 0; i < 3; i++) {
    Cell e = eval("pick ev-port 1");
    ASSERT_EQ(e.type, T_EVENT);
    // The event type sits in the low byte of w1, and w3 holds the last argument given to
    // queue_gui_event.
    types[i] = e.w1 & 0xFF;
    times[i] = e.w3;
  }
  EXPECT_EQ(types[0], (uint32_t)EVT_DOWN);
  EXPECT_EQ(types[1], (uint32_t)EVT_TIME);
  EXPECT_EQ(times[1], 3u) << "the newer time event replaced the older";
  EXPECT_EQ(types[2], (uint32_t)EVT_KEY);
  EXPECT_EQ(eval_mold("pick ev-port 1"), "none");
}

TEST_F(EventPort, CoordinatesScaleButWheelAmountsDoNot) {
  queue_gui_event(3, 2.0, 2.0, EVT_MOVE, 0, 0, 10, 21, EVM_SHIFT | EVM_DOUBLE, 7);
  queue_gui_event(3, 2.0, 2.0, EVT_SCROLL_LINE, 0, 0, 0, -3, EVM_CONTROL, 8);
  queue_gui_event(3, 0.5, 0.5, EVT_UP, 0, 0, 3, 5, 0, 9);
  Cell a = eval("pick ev-port 1"), b = eval("pick ev-port 1"), c = eval("pick ev-port 1");
  // x goes in the low 16 bits and y in the high 16: 10×2 gives 20 and 21×2 gives 42.
  EXPECT_EQ(a.w2, 20u | 42u << 16);
  EXPECT_EQ(a.flags, EVM_SHIFT | EVM_DOUBLE);
  EXPECT_EQ(a.w1 >> 24, 3u) << "window index";
  // The scroll amount -3 is kept unscaled and shows as 0xFFFD in the high half.
  EXPECT_EQ(b.w2, 0u | 0xFFFDu << 16) << "raw scroll amounts";
  // 3×0.5 = 1.5 rounds to 2, and 5×0.5 = 2.5 rounds to 3.
  EXPECT_EQ(c.w2, 2u | 3u << 16) << "rounded to nearest";
}

TEST_F(EventPort, ActivityMode) {
  EXPECT_EQ(eval_mold("get-modes ev-port 'activity"), "false");
  note_event_activity();
  EXPECT_EQ(eval_mold("get-modes ev-port 'activity"), "true");
  // Reading the mode clears it: a second read after one activity answers false.
  EXPECT_EQ(eval_mold("get-modes ev-port 'activity"), "false");
}

TEST(ClipboardPort, TextInAndOut) {
  boot_once();
  eval("clip: open [scheme: 'clipboard]");
  eval("insert clip \"one^/two\"");
  EXPECT_EQ(eval_mold("copy clip"), "\"one^/two\"");
  eval("insert clip 42");
  EXPECT_EQ(eval_mold("copy clip"), "\"one^/two\"") << "not a string: ignored";
  eval("insert clip %file.txt");
  EXPECT_EQ(eval_mold("copy clip"), "\"file.txt\"");
  eval("insert clip skip \"abcd\" 2");
  EXPECT_EQ(eval_mold("copy clip"), "\"cd\"") << "from the value's position";
  write_clipboard_text("a\r\nb\rc");
  EXPECT_EQ(read_clipboard_text(), "a\nb\nc") << "LF inside the interpreter";
  EXPECT_EQ(eval_mold("get in disarm try [remove clip] 'code"), "323");
}

}  // namespace
