// Edition record of tovra-command.
//
// The console interpreter: no windows, sound, event or clipboard devices;
// off-screen drawing and the image codecs stay.
//
// Subsystem table: the services first, in start-up order, then the
// components in load order.  The components, once they exist (native
// count; * = has an init routine):
//   mezz, registry (6), protocols, ODBC*, Library, Oracle*, MySQL*, shell (1)*,
//   graphics*, draw (1), crypt (1)*, bignum, dhdsa (7)*, rsa (3)*, fastcgi*,
//   sysport*, crypt2, ssl*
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
#include "natives/mezz.h"
#include "natives/registry.h"
#include "net/net.h"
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
    &mezz_subsystem,
    &registry_subsystem,
    &protocols_subsystem,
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
    nullptr,
};

const EditionRecord tovra_edition = {
  "tovra-command",
  "Command",
  EDITION_BOOT_DOCS,
  subsystems,
};
