#include "language/core/MethodTokenizer.h"

namespace language {

MethodTokenizerHooks& MethodTokenizer() {
  static MethodTokenizerHooks hooks;
  return hooks;
}

void TokenizeMethodText(TableStructure*, Handle, Handle, SInt16, bool) {}
void TokenizeMethodTextMB(TableStructure*, Handle, Handle, SInt16, bool) {}
void ParseFieldReferenceText(ConstStr255Param, CodeToken* out) {
  MakeFieldToken(out, 0, 0, nullptr, 0);
}
SInt16 FindFieldByName(ConstStr255Param, SInt16, TableStructure*) { return 0; }
SInt16 FindCommandByName(ConstStr255Param) { return 0; }
bool LookupConstantName(Str255) { return false; }
void MakePluginRoutineRef(Str255 outName, SInt16) { outName[0] = 0; }
bool ParseReferenceText(ReferenceName* out, ConstStr255Param) {
  *out = ReferenceName{};
  return false;
}
void ResetMethodTokenizerForTests() { MethodTokenizer() = MethodTokenizerHooks{}; }

}  // namespace language
