// Form objects as HTML (see the header).
#include "server/web/forms/ui/FormObjectHtml.h"

namespace server {}  // namespace server
