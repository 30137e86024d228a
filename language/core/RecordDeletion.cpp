#include "language/core/RecordDeletion.h"

namespace language {

bool DeleteRecord(SInt16, SInt32, bool, bool) { return false; }
SInt32 DeleteSelection(SInt16, bool) { return 0; }
bool RunLanguageTableTrigger(SInt16, SInt16) { return true; }
OSErr TableTriggerForEngine(SInt16, SInt16, SInt32) { return noErr; }
SInt16& TriggerNesting() {
  static SInt16 nesting = 0;
  return nesting;
}
void SaveCurrentRecordIfLoaded(SInt16) {}
void GotoRecordAndSelect(SInt32, SInt16, bool) {}
SInt32 FindRecordByIndexedValue(const LangValue*, SInt16, SInt16) { return -1; }
void SelectAllRecords(SInt16) {}
void InstallRecordDeletion() {}
void ResetRecordDeletionForTests() { TriggerNesting() = 0; }

}  // namespace language
