// The process record (see process.h).  The edition record is not here: each
// executable's own src/editions/<edition>.cpp defines it.
#include "platform/process.h"

BootOptions boot_options;
