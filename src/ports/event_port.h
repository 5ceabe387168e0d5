// The event and clipboard schemes of the graphical editions: the event
// queue the window host fills, and clipboard text.
#pragma once
#include <string>

#include "kernel/core.h"

// Queues an event of the window at window_index (negative: not a window of
// ours, dropped).  Coordinates are scaled by the window's factors, except
// the scroll amounts of wheel events; a time event replaces a queued one.
void queue_gui_event(int window_index, double scale_x, double scale_y, int type, int chr, int key,
                     int x, int y, int modifiers, uint32_t time);
void make_event_value(Cell* out, int window_index, int type, int chr, int key, int x, int y,
                      int modifiers, uint32_t time);
uint32_t count_queued_events();
// Raised by the event dispatch for every event but time; read and cleared
// by get-modes `activity`.
void note_event_activity();
// The events subsystem of the graphical editions: the `event` and
// `clipboard` schemes and the readiness of event waits.
struct Subsystem;
extern const Subsystem events_subsystem;
struct SchemeOps;
extern const SchemeOps clipboard_scheme_ops;

// Clipboard text (LF line ends inside the interpreter).  The X11 CLIPBOARD
// selection when a display is there, else a text kept in the process.
std::string read_clipboard_text();
void write_clipboard_text(const std::string& text);
// The text kept in the process, as last written.
std::string clipboard_own_text();
// The display's side: the X11 selection in the graphical editions
// (clipboard_x11.cpp), nothing in the console editions (clipboard_none.cpp).
// Reading is true only when another owner answered with text; offering
// takes the selection to serve clipboard_own_text().
bool read_display_clipboard(std::string& out);
void offer_display_clipboard();
