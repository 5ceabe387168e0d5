// The process entry shared by every edition.
//
// It settles the command line into `boot_options` and hands over to host
// main, which runs the interpreter and answers the exit code.  The edition
// is whatever src/editions/<edition>.cpp linked beside it defines as
// `tovra_edition`.  This file is built once per executable, outside the core
// library, so test programs can bring their own main.
#include <signal.h>

#include <cstdio>

#include "host/options.h"
#include "platform/signals.h"

#if __has_include("kernel/boot.h")
#include "kernel/boot.h"
#else
int host_main();
#endif

// Stands in until the kernel's host main is linked: shows what the command
// line asked for, so the entry can be checked on its own.
__attribute__((weak)) int host_main() {
  const BootOptions& o = boot_options;
  printf("%s (%s)\n", tovra_edition.name, tovra_edition.product);
  printf("program: %s\n", o.program_path ? o.program_path : "none");
  printf("flags: 0x%x\n", o.flags);
  ScriptRef script = script_reference(o);
  static const char* const kinds[] = {"none", "url", "file", "local"};
  printf("script: %s %s\n", kinds[script.kind], script.text ? script.text : "");
  BootOptions copy = o;
  ScriptArgs args;
  set_script_args(&copy, &args);
  printf("args:");
  for (const char* a : args.args) printf(" [%s]", a);
  printf("\n");
  printf("do: %s\n", o.do_text ? o.do_text : "none");
  printf("link: %s\n", o.link_text ? o.link_text : "none");
  printf("server: %s\n", o.server_text ? o.server_text : "none");
  printf("version: %s\n", o.version_text ? o.version_text : "none");
  printf("security: net %d library %d shell %d file 0x%03x\n", o.security.net,
         o.security.library, o.security.shell, o.security.file);
  return 0;
}

int main(int argc, char** argv) {
  // A peer closing a pipe or socket must come back as a write error, not
  // end the process.
  signal(SIGPIPE, SIG_IGN);
  // SIGTERM ends the interpreter through its own quit: ports closed, the
  // terminal restored and output flushed.
  install_termination_handler();
  parse_command_line(argc, argv, &boot_options, &tovra_edition);
  boot_options.program_path = find_program_path(argc > 0 ? argv[0] : nullptr);
  // Standard input and output need no binary mode here: the C library never
  // translates line ends on Linux.
  return host_main();
}
