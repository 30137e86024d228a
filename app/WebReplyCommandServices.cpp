#include "app/LanguageCommandServices.h"
#include "language/commands/WebCommandServices.h"

namespace app {

void FillWebReplyServices(language::commands::WebCommandServices& services) { (void)services; }

}  // namespace app
