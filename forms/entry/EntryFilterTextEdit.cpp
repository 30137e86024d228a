// The TextEdit entry with an entry filter.
#include "forms/entry/EntryFilterTextEdit.h"

#include "forms/entry/EntryFilters.h"

namespace forms {

// Each function here has an empty or constant body: creation answers a null TEHandle, the key call
// answers false, and the others return without touching their arguments.
TEHandle NewEntryTE(const Rect*, SInt16, SInt16, Style, SInt16) { return nullptr; }
void ClickFilteredTE(Point, UInt8, TEHandle, Handle) {}
bool KeyFilteredTE(UInt8, UInt16, TEHandle, Handle) { return false; }
void SetFilteredTEText(const UInt8*, SInt32, TEHandle, Handle, UInt8) {}
void GetFilteredTEText(Handle, Handle, Handle) {}
void ShowValueInEntryTE(const LangValue&, Handle, TEHandle) {}
void ShowFieldInEntryTE(const TableStructure&, const RecordBuffer*, Handle, TEHandle) {}

}  // namespace forms
