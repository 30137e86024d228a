// Entry checks in the browser (see the header).
#include "server/web/forms/ui/EntryChecks.h"

namespace server {}  // namespace server
