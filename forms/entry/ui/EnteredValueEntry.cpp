#include "forms/entry/ui/EnteredValueEntry.h"

namespace forms {

void ShowEntryMessage(const EntryMessage& message) { (void)message; }

bool StoreEnteredText(VFormObject* object, bool quiet, SInt32 currentRecord,
                      const LangValue& text) {
  (void)object, (void)quiet, (void)currentRecord, (void)text;
  return false;
}

bool CheckUniqueField(VFormObject* field, const LangValue& value, SInt32 currentRecord) {
  (void)field, (void)value, (void)currentRecord;
  return true;
}

void FillObjectItemsFromList(VFormObject* object) { (void)object; }
void FillFormListObjects(Handle firstRecord) { (void)firstRecord; }
bool IsObjectEnterableByRecord(Handle objectRecord) { return (void)objectRecord, false; }
void EndPrintingUnlessStartedBefore(saisierec* context) { (void)context; }

}  // namespace forms
