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
#include "host/call.h"
#include "comp_mezz.h"
#include "comp_shell.h"
#include "comp_crypt.h"
#include "comp_bignum.h"
#include "comp_dhdsa.h"
#include "comp_rsa.h"
#include "comp_crypt2.h"
#include "comp_ssl.h"
#include "crypto/crypto.h"
#include "host/options.h"

static const ComponentEntry components[] = {
  {sizeof comp_mezz_script, COMP_MEZZ_NATIVE_COUNT, comp_mezz_script, comp_mezz_natives, nullptr},
  {sizeof comp_shell_script, COMP_SHELL_NATIVE_COUNT, comp_shell_script, comp_shell_natives, shell_component_init},
  {sizeof comp_crypt_script, COMP_CRYPT_NATIVE_COUNT, comp_crypt_script, comp_crypt_natives, crypt_component_init},
  {sizeof comp_bignum_script, COMP_BIGNUM_NATIVE_COUNT, comp_bignum_script, comp_bignum_natives, nullptr},
  {sizeof comp_dhdsa_script, COMP_DHDSA_NATIVE_COUNT, comp_dhdsa_script, comp_dhdsa_natives, dhdsa_component_init},
  {sizeof comp_rsa_script, COMP_RSA_NATIVE_COUNT, comp_rsa_script, comp_rsa_natives, rsa_component_init},
  {sizeof comp_crypt2_script, COMP_CRYPT2_NATIVE_COUNT, comp_crypt2_script, comp_crypt2_natives, nullptr},
  {sizeof comp_ssl_script, COMP_SSL_NATIVE_COUNT, comp_ssl_script, comp_ssl_natives, ssl_component_init},
  {0, 0, nullptr, nullptr, nullptr},
};

const EditionRecord tovra_edition = {
  "tovra-view",
  "View",
  EDITION_GRAPHICAL | EDITION_QUIET_PRESET | EDITION_BOOT_DOCS,
  components,
};
