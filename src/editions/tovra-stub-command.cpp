// Edition record of tovra-stub-command, the stub tovra-encap-command
// carries.
//
// Runs the script stored after its own executable, with the components of
// tovra-command but for the mezzanine extensions and the Internet
// protocols; the boot block has no doc strings.
//
// Subsystem table: the services first, in start-up order, then the
// components in load order:
//   registry (6), ODBC*, Library, Oracle*, MySQL*, shell (1)*, graphics*,
//   draw (1), crypt (1)*, bignum, dhdsa (7)*, rsa (3)*, fastcgi*, sysport*,
//   crypt2, ssl*, decap (1)
// A component is entered here when its script and natives are built.
#include "crypto/crypto.h"
#include "db/db.h"
#include "graphics/codecs/glue.h"
#include "graphics/draw.h"
#include "graphics/faces.h"
#include "host/call.h"
#include "host/console.h"
#include "natives/checksum.h"
#include "natives/compress.h"
#include "natives/ffi.h"
#include "natives/registry.h"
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
    &codecs_subsystem,
    // components
    &registry_subsystem,
    &odbc_subsystem,
    &library_subsystem,
    &oracle_subsystem,
    &mysql_subsystem,
    &shell_subsystem,
    &graphics_subsystem,
    &draw_subsystem,
    &crypt_subsystem,
    &bignum_subsystem,
    &dhdsa_subsystem,
    &rsa_subsystem,
    &fastcgi_subsystem,
    &sysport_subsystem,
    &crypt2_subsystem,
    &ssl_subsystem,
    &decap_subsystem,
    nullptr,
};

const EditionRecord tovra_edition = {
  "tovra-stub-command",
  "Command",
  EDITION_STUB,
  subsystems,
};
