// Edition record of tovra-view.
//
// The graphical interpreter without MySQL, Oracle and FastCGI.
//
// Component table, in load order once the components exist (native count;
// * = has an init routine):
//   mezz, registry (6), getprefs, Install, protocols, ODBC*, Library,
//   shell (1)*, graphics*, draw (1), view (10)*, viewtop, sound*, crypt (1)*,
//   bignum, dhdsa (7)*, rsa (3)*, sysport*, crypt2, ssl*
// A component is entered here when its script and natives are built; until
// then the table holds only its end row.
#include "boot_images.h"
#include "host/call.h"
#include "comp_mezz.h"
#include "comp_shell.h"
#include "host/options.h"

static const ComponentEntry components[] = {
  {sizeof comp_mezz_image, COMP_MEZZ_NATIVE_COUNT, comp_mezz_image, comp_mezz_natives, nullptr},
  {sizeof comp_shell_image, COMP_SHELL_NATIVE_COUNT, comp_shell_image, comp_shell_natives, shell_component_init},
  {0, 0, nullptr, nullptr, nullptr},
};

const EditionRecord tovra_edition = {
  "tovra-view",
  "View",
  EDITION_GRAPHICAL | EDITION_QUIET_PRESET | EDITION_BOOT_DOCS,
  components,
};
