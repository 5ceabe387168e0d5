// The process entry shared by every edition.
//
// It settles the command line into `boot_options` and hands over to host
// main, which runs the interpreter and answers the exit code.  The edition
// is whatever record linked beside it (written from its row of
// src/editions/editions.cmake) defines as `tovra_edition`.  This file is built once per executable, outside the core
// library, so test programs can bring their own main.
#include <malloc.h>
#include <signal.h>

#include "host/host.h"
#include "host/options.h"
#include "platform/signals.h"
#include "ports/subsystem.h"

int main(int argc, char** argv) {
  // The interpreter runs on a thread of its own (for its large stack), and
  // glibc would give that thread an arena of its own, grown a page range at
  // a time with an mprotect call each (over a hundred at every start).  The
  // process has one thread that allocates much: one arena, grown by brk in
  // large steps, serves it better.
  mallopt(M_ARENA_MAX, 1);
  // What the caller set aside (nohup, a background job) is noted before we
  // change anything, so our children inherit it as they would across exec.
  note_inherited_signals();
  // A peer closing a pipe or socket must come back as a write error, not
  // end the process.
  signal(SIGPIPE, SIG_IGN);
  // SIGTERM ends the interpreter through its own quit: ports closed, the
  // terminal restored and output flushed.
  install_termination_handler();
  if (tovra_edition.flags & (EDITION_PACKAGER | EDITION_STUB))
    parse_packager_command_line(argc, argv, &boot_options);
  else
    parse_command_line(argc, argv, &boot_options, &tovra_edition);
  // What a subsystem adds to the command line (a stub's stored flags).
  for (const Subsystem* const* s = tovra_edition.subsystems; *s; s++)
    if ((*s)->options) (*s)->options(&boot_options);
  boot_options.program_path = find_program_path(argc > 0 ? argv[0] : nullptr);
  // Standard input and output need no binary mode here: the C library never
  // translates line ends on Linux.
  return host_main();
}
