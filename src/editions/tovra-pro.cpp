// Edition record of tovra-pro.
//
// The console interpreter without graphics, image codecs, sound, SSL, MySQL or
// Oracle; with ODBC, FastCGI and the key natives; the boot block has no doc
// strings.
//
// Component table, in load order once the components exist (native count;
// * = has an init routine):
//   registry (6), ODBC*, Library, shell (1)*, crypt (1)*, bignum, dhdsa (7)*,
//   rsa (3)*, fastcgi*, sysport*
// A component is entered here when its script and natives are built; until
// then the table holds only its end row.
#include "boot_images.h"
#include "host/call.h"
#include "comp_shell.h"
#include "comp_crypt.h"
#include "comp_bignum.h"
#include "comp_dhdsa.h"
#include "comp_rsa.h"
#include "comp_fastcgi.h"
#include "net/net.h"
#include "crypto/crypto.h"
#include "host/options.h"

static const ComponentEntry components[] = {
  {sizeof comp_shell_image, COMP_SHELL_NATIVE_COUNT, comp_shell_image, comp_shell_natives, shell_component_init},
  {sizeof comp_crypt_image, COMP_CRYPT_NATIVE_COUNT, comp_crypt_image, comp_crypt_natives, crypt_component_init_reduced},
  {sizeof comp_bignum_image, COMP_BIGNUM_NATIVE_COUNT, comp_bignum_image, comp_bignum_natives, nullptr},
  {sizeof comp_dhdsa_image, COMP_DHDSA_NATIVE_COUNT, comp_dhdsa_image, comp_dhdsa_natives, dhdsa_component_init},
  {sizeof comp_rsa_image, COMP_RSA_NATIVE_COUNT, comp_rsa_image, comp_rsa_natives, rsa_component_init},
  {sizeof comp_fastcgi_image, COMP_FASTCGI_NATIVE_COUNT, comp_fastcgi_image, comp_fastcgi_natives, fastcgi_component_init},
  {0, 0, nullptr, nullptr, nullptr},
};

const EditionRecord tovra_edition = {
  "tovra-pro",
  "Pro",
  0,
  components,
};
