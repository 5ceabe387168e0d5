// The process record (see process.h).  The edition record is not here: each
// executable's record, written by the build from its row of the editions
// table (src/editions/editions.cmake), defines it.
#include "platform/process.h"

BootOptions boot_options;
