#include "app/LanguageRecordServices.h"

#include "framework/ui/ToolboxHelpers.h"
#include "language/core/RecordDeletion.h"
#include "language/core/TableFormRefs.h"

namespace app {

void InstallLanguageRecordServices() {
  language::InstallRecordDeletion();
  // A deletion keeps the plug-in interface's record calls out for its whole
  // length.
  language::RecordDeletionHooks().beginGuardedSection = BeginGuardedSection;
  language::RecordDeletionHooks().endGuardedSection = EndGuardedSection;
  language::InstallTableFormRefs();
}

}  // namespace app
