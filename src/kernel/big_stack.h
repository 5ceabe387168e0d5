// The big stack (big_stack.cpp): a thread with a 64 MiB stack for the
// interpreter.
#pragma once
#include <functional>

// Runs fn on a thread with a 64 MiB stack (the interpreter's own), waits for
// it and re-throws on this thread whatever it threw.
void run_on_big_stack(const std::function<void()>& fn);
