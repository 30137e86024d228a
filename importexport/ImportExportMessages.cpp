// The import/export messages of STR# 441.
#include "importexport/IE.h"

void ShowImportExportMessage(SInt16, SInt16, ConstStr255Param) {}
void ShowImportExportAlert(SInt16) {}
