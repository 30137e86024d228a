#include "shell/LanguageNameIndexes.h"

namespace shell {

LanguageNameTables& LanguageNames() {
  static LanguageNameTables tables;
  return tables;
}

void BuildFunctionThemeTables() {}
void ResortLanguageNameIndexes() {}
void BuildCommandNameIndexes() {}
void BuildLanguageTables() {}
SInt16 SearchCommandNameIndex(ConstStr255Param) { return 0; }
void CommandNameText(SInt16, Str255 out) { out[0] = 0; }
SInt16 SearchSymbolIndex(ConstStr255Param) { return 0; }
void ResetLanguageNameTables() { LanguageNames() = LanguageNameTables{}; }

}  // namespace shell
