// Edition record of tovra-view-lite.
//
// The small graphical interpreter: no SSL, MySQL, Oracle, FastCGI, installer,
// desktop or Internet-protocol scripts; the boot block has no doc strings.
//
// Subsystem table: the services first, in start-up order, then the
// components in load order.  The components, once they exist (native
// count; * = has an init routine):
//   registry (6), getprefs, ODBC*, Library, shell (1)*, graphics*, draw (1),
//   view (10)*, sound*, crypt (1)*, bignum, dhdsa (7)*, rsa (3)*, sysport*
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
#include "platform/process.h"
#include "ports/event_port.h"
#include "ports/port.h"
#include "ports/serial.h"
#include "ports/sound.h"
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
    &events_subsystem,
    &codecs_subsystem,
    // components
    &registry_subsystem,
    &getprefs_subsystem,
    &odbc_subsystem,
    &library_subsystem,
    &shell_subsystem,
    &graphics_subsystem,
    &draw_subsystem,
    &view_subsystem,
    &sound_subsystem,
    &crypt_reduced_subsystem,
    &bignum_subsystem,
    &dhdsa_subsystem,
    &rsa_subsystem,
    &sysport_subsystem,
    nullptr,
};

const EditionRecord tovra_edition = {
  "tovra-view-lite",
  "View",
  EDITION_GRAPHICAL,
  subsystems,
};
