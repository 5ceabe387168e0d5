// Edition record of tovra-pro.
//
// The console interpreter without graphics, image codecs, sound, SSL, MySQL or
// Oracle; with ODBC, FastCGI and the key natives; the boot block has no doc
// strings.
//
// Subsystem table: the services first, in start-up order, then the
// components in load order.  The components, once they exist (native
// count; * = has an init routine):
//   registry (6), ODBC*, Library, shell (1)*, crypt (1)*, bignum, dhdsa (7)*,
//   rsa (3)*, fastcgi*, sysport*
// A component is entered here when its script and natives are built.
#include "crypto/crypto.h"
#include "db/db.h"
#include "host/call.h"
#include "host/console.h"
#include "natives/checksum.h"
#include "natives/compress.h"
#include "natives/ffi.h"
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
    // components
    &registry_subsystem,
    &odbc_subsystem,
    &library_subsystem,
    &shell_subsystem,
    &crypt_reduced_subsystem,
    &bignum_subsystem,
    &dhdsa_subsystem,
    &rsa_subsystem,
    &fastcgi_subsystem,
    &sysport_subsystem,
    nullptr,
};

const EditionRecord tovra_edition = {
  "tovra-pro",
  "Pro",
  0,
  subsystems,
};
