# The editions table: one row per executable the build makes (the
# editions, the packagers and the stubs they carry).  From it the build
# writes each executable's record (`tovra_edition`, build*/gen/editions/
# NAME.cpp) and derives which layers and display side each one links
# (CMakeLists.txt).  Adding a subsystem to an edition is one edit here.
#
#   tovra_edition_row(NAME PRODUCT-WORD
#     [FLAGS flag...]           GRAPHICAL, QUIET_PRESET, BOOT_DOCS, PACKAGER, STUB
#                               (the EditionFlag bits of platform/process.h)
#     [CARRIES stub]            a packager: the stub it writes programs with
#     SUBSYSTEMS name...)       its subsystem records (name_subsystem), the
#                               services first in start-up order, then the
#                               components in load order
#
# A stub made from an edition takes that edition's subsystems through
# tovra_row_subsystems (less those it leaves out) and adds decap.
#
# A row listing `draw` links the renderer (tovra_graphics), one listing
# `codecs` the image codecs (tovra_codecs); GRAPHICAL ones link the X11
# side of the display seam, the others its stand-ins.
#
# The components, with their native count and * where they have an init
# routine: mezz, registry (6), getprefs, install, protocols, odbc*, library,
# oracle*, mysql*, shell (1)*, graphics*, draw (1), view (10)*, viewtop,
# sound*, crypt (1)* (crypt_reduced without the strong ciphers), bignum,
# dhdsa (7)*, rsa (3)*, fastcgi*, sysport*, crypt2, ssl*, encap (1),
# decap (1).

set(TOVRA_SERVICES files compress net checksum console serial)
set(TOVRA_GRAPHICAL_SERVICES ${TOVRA_SERVICES} events codecs)

# Everything: graphics, sound, every database port, FastCGI, SSL, the
# desktop and the installer.
tovra_edition_row(tovra-view-full View FLAGS GRAPHICAL QUIET_PRESET BOOT_DOCS
  SUBSYSTEMS ${TOVRA_GRAPHICAL_SERVICES}
    mezz registry getprefs install protocols odbc library oracle mysql shell graphics draw
    view viewtop sound crypt bignum dhdsa rsa fastcgi sysport crypt2 ssl)

# The graphical interpreter without MySQL, Oracle and FastCGI.
tovra_edition_row(tovra-view View FLAGS GRAPHICAL QUIET_PRESET BOOT_DOCS
  SUBSYSTEMS ${TOVRA_GRAPHICAL_SERVICES}
    mezz registry getprefs install protocols odbc library shell graphics draw
    view viewtop sound crypt bignum dhdsa rsa sysport crypt2 ssl)

# The small graphical interpreter: no SSL, MySQL, Oracle, FastCGI,
# installer, desktop or Internet-protocol scripts; the boot block has no
# doc strings.
tovra_edition_row(tovra-view-lite View FLAGS GRAPHICAL
  SUBSYSTEMS ${TOVRA_GRAPHICAL_SERVICES}
    registry getprefs odbc library shell graphics draw
    view sound crypt_reduced bignum dhdsa rsa sysport)

# The console interpreter: no windows, sound, event or clipboard devices;
# off-screen drawing and the image codecs stay.
tovra_edition_row(tovra-command Command FLAGS BOOT_DOCS
  SUBSYSTEMS ${TOVRA_SERVICES} codecs
    mezz registry protocols odbc library oracle mysql shell graphics draw
    crypt bignum dhdsa rsa fastcgi sysport crypt2 ssl)

# The console interpreter without graphics, image codecs, sound, SSL, MySQL
# or Oracle; with ODBC, FastCGI and the key natives; the boot block has no
# doc strings.
tovra_edition_row(tovra-pro Pro
  SUBSYSTEMS ${TOVRA_SERVICES}
    registry odbc library shell crypt_reduced bignum dhdsa rsa fastcgi sysport)

# The stubs: each runs the script stored after its own executable (the
# decap component finds, unscrambles and runs it at start-up) and exists
# only inside the packager that carries it.

# The smallest: the shell and the decapsulation components only.
tovra_edition_row(tovra-stub-base Base FLAGS STUB
  SUBSYSTEMS ${TOVRA_SERVICES} shell sysport decap)

# The components of tovra-pro.
tovra_row_subsystems(stub_subsystems tovra-pro)
tovra_edition_row(tovra-stub-pro Pro FLAGS STUB
  SUBSYSTEMS ${stub_subsystems} decap)

# The components of tovra-command but for the mezzanine extensions and the
# Internet protocols; its boot block has no doc strings.
tovra_row_subsystems(stub_subsystems tovra-command WITHOUT mezz protocols)
tovra_edition_row(tovra-stub-command Command FLAGS STUB
  SUBSYSTEMS ${stub_subsystems} decap)

# The components of tovra-view-full but for the preferences, the installer
# and the desktop; its boot block keeps the doc strings, and it has no
# quiet preset.
tovra_row_subsystems(stub_subsystems tovra-view-full WITHOUT getprefs install viewtop)
tovra_edition_row(tovra-stub-view View FLAGS GRAPHICAL BOOT_DOCS STUB
  SUBSYSTEMS ${stub_subsystems} decap)

# The packagers: a lean interpreter whose one job is to write stand-alone
# executables.  It reads the packagers' command line, its encap component
# runs the packaging script at start-up, and it carries one stub as data.
set(TOVRA_PACKAGER_SUBSYSTEMS ${TOVRA_SERVICES} shell crypt bignum rsa sysport encap)
foreach(kind base pro command view)
  tovra_edition_row(tovra-encap-${kind} Encap FLAGS PACKAGER CARRIES tovra-stub-${kind}
    SUBSYSTEMS ${TOVRA_PACKAGER_SUBSYSTEMS})
endforeach()
