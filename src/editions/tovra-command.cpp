// Edition record of tovra-command.
//
// The console interpreter: no windows, sound, event or clipboard devices;
// off-screen drawing and the image codecs stay.
//
// Component table, in load order once the components exist (native count;
// * = has an init routine):
//   mezz, registry (6), protocols, ODBC*, Library, Oracle*, MySQL*, shell (1)*,
//   graphics*, draw (1), crypt (1)*, bignum, dhdsa (7)*, rsa (3)*, fastcgi*,
//   sysport*, crypt2, ssl*
// A component is entered here when its script and natives are built; until
// then the table holds only its end row.
#include "host/options.h"

static const ComponentEntry components[] = {
  {0, 0, nullptr, nullptr, nullptr},
};

const EditionRecord tovra_edition = {
  "tovra-command",
  "Command",
  EDITION_BOOT_DOCS,
  components,
};
