// Edition record of tovra-view.
//
// The graphical interpreter without MySQL, Oracle and FastCGI.
//
// Subsystem table: the services first, in start-up order, then the
// components in load order.  The components, once they exist (native
// count; * = has an init routine):
//   mezz, registry (6), getprefs, Install, protocols, ODBC*, Library,
//   shell (1)*, graphics*, draw (1), view (10)*, viewtop, sound*, crypt (1)*,
//   bignum, dhdsa (7)*, rsa (3)*, sysport*, crypt2, ssl*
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
#include "natives/install.h"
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
    &mezz_subsystem,
    &registry_subsystem,
    &getprefs_subsystem,
    &install_subsystem,
    &protocols_subsystem,
    &odbc_subsystem,
    &library_subsystem,
    &shell_subsystem,
    &graphics_subsystem,
    &draw_subsystem,
    &view_subsystem,
    &viewtop_subsystem,
    &sound_subsystem,
    &crypt_subsystem,
    &bignum_subsystem,
    &dhdsa_subsystem,
    &rsa_subsystem,
    &sysport_subsystem,
    &crypt2_subsystem,
    &ssl_subsystem,
    nullptr,
};

const EditionRecord tovra_edition = {
  "tovra-view",
  "View",
  EDITION_GRAPHICAL | EDITION_QUIET_PRESET | EDITION_BOOT_DOCS,
  subsystems,
};
