// Edition record of tovra-encap-base, a packager.
//
// A lean interpreter whose one job is to write stand-alone executables:
// it reads the packagers' command line, and its Encapsulation component
// runs the packaging script at start-up.  The four packagers share this
// table; each carries a different stub (tovra-stub-base here), linked in
// as data by the build.
//
// Subsystem table: the services first, in start-up order, then the
// components in load order:
//   shell (1)*, crypt (1)*, bignum, rsa (3)*, sysport*, encap (1)
// A component is entered here when its script and natives are built.
#include "crypto/crypto.h"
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
    &crypt_subsystem,
    &bignum_subsystem,
    &rsa_subsystem,
    &sysport_subsystem,
    &encap_subsystem,
    nullptr,
};

const EditionRecord tovra_edition = {
  "tovra-encap-base",
  "Encap",
  EDITION_PACKAGER,
  subsystems,
};
