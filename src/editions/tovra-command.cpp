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
#include "boot_images.h"
#include "host/call.h"
#include "comp_mezz.h"
#include "comp_protocols.h"
#include "comp_shell.h"
#include "comp_crypt.h"
#include "comp_bignum.h"
#include "comp_dhdsa.h"
#include "comp_rsa.h"
#include "comp_fastcgi.h"
#include "net/net.h"
#include "comp_crypt2.h"
#include "comp_ssl.h"
#include "crypto/crypto.h"
#include "comp_draw.h"
#include "host/options.h"

static const ComponentEntry components[] = {
  {sizeof comp_mezz_image, COMP_MEZZ_NATIVE_COUNT, comp_mezz_image, comp_mezz_natives, nullptr},
  {sizeof comp_protocols_image, COMP_PROTOCOLS_NATIVE_COUNT, comp_protocols_image, comp_protocols_natives, nullptr},
  {sizeof comp_shell_image, COMP_SHELL_NATIVE_COUNT, comp_shell_image, comp_shell_natives, shell_component_init},
  {sizeof comp_draw_image, COMP_DRAW_NATIVE_COUNT, comp_draw_image, comp_draw_natives, nullptr},
  {sizeof comp_crypt_image, COMP_CRYPT_NATIVE_COUNT, comp_crypt_image, comp_crypt_natives, crypt_component_init},
  {sizeof comp_bignum_image, COMP_BIGNUM_NATIVE_COUNT, comp_bignum_image, comp_bignum_natives, nullptr},
  {sizeof comp_dhdsa_image, COMP_DHDSA_NATIVE_COUNT, comp_dhdsa_image, comp_dhdsa_natives, dhdsa_component_init},
  {sizeof comp_rsa_image, COMP_RSA_NATIVE_COUNT, comp_rsa_image, comp_rsa_natives, rsa_component_init},
  {sizeof comp_fastcgi_image, COMP_FASTCGI_NATIVE_COUNT, comp_fastcgi_image, comp_fastcgi_natives, fastcgi_component_init},
  {sizeof comp_crypt2_image, COMP_CRYPT2_NATIVE_COUNT, comp_crypt2_image, comp_crypt2_natives, nullptr},
  {sizeof comp_ssl_image, COMP_SSL_NATIVE_COUNT, comp_ssl_image, comp_ssl_natives, ssl_component_init},
  {0, 0, nullptr, nullptr, nullptr},
};

const EditionRecord tovra_edition = {
  "tovra-command",
  "Command",
  EDITION_BOOT_DOCS,
  components,
};
