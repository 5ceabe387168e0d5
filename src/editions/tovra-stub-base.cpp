// Edition record of tovra-stub-base, the stub tovra-encap-base carries.
//
// Runs the script stored after its own executable: the Decapsulation
// component finds, unscrambles and runs it at start-up.  The smallest
// stub: the shell and the decapsulation components only; the boot block
// has no doc strings.
//
// Subsystem table: the services first, in start-up order, then the
// components in load order:
//   shell (1)*, sysport*, decap (1)
// A component is entered here when its script and natives are built.
#include "host/call.h"
#include "host/console.h"
#include "natives/checksum.h"
#include "natives/compress.h"
#include "net/net.h"
#include "packager/packager.h"
#include "platform/process.h"
#include "ports/port.h"
#include "ports/serial.h"
#include "ports/subsystem.h"
#include "ports/sysport.h"

static const Subsystem* const subsystems[] = {
    // services
    &files_subsystem,
    &compress_subsystem,
    &net_subsystem,
    &checksum_subsystem,
    &console_subsystem,
    &serial_subsystem,
    // components
    &shell_subsystem,
    &sysport_subsystem,
    &decap_subsystem,
    nullptr,
};

const EditionRecord tovra_edition = {
  "tovra-stub-base",
  "Base",
  EDITION_STUB,
  subsystems,
};
