#include "framework/ui/controls/text/TextEditFields.h"

void SetTextEditFieldText(VFrame*, TextEditFieldData*, const VString&) {}
void GetTextEditFieldText(const TextEditFieldData*, VString&) {}
void CreateFieldHooks() {}
void DisposeFieldHooks() {}
TSMTEPreUpdateUPP GetFieldPreUpdateHook() { return nullptr; }
TSMTEPostUpdateUPP GetFieldPostUpdateHook() { return nullptr; }
void InitTextEngine() {}
void TermTextEngine() {}
bool HasTextEngine() { return false; }
bool HasTSMTextEdit() { return false; }
void ResetTextServiceAnswersForTests() {}
