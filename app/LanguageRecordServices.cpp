#include "app/LanguageRecordServices.h"

#include "language/core/PluginCalls.h"
#include "language/core/RecordDeletion.h"
#include "language/core/TableFormRefs.h"

namespace app {

void InstallLanguageRecordServices() {
  language::InstallPluginCalls();
  language::InstallRecordDeletion();
  language::InstallTableFormRefs();
}

}  // namespace app
