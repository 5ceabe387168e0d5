// The escape key and termination (escape.cpp).
#pragma once

// The escape key and a pending escape or termination: the evaluator's
// check every hundred stack checks.
void poll_escape();
// Halts when escape (Ctrl+C) or termination is pending; for loops that run
// no evaluation of their own (parse rules).
void check_escape();
