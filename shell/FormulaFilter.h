// The filter of formulas: which commands and project methods a formula may
// call. The formula parser owns the lists; two database properties, read
// when the database opens, open everything: 'FEc3' for everybody, 'FEsu' for
// the designer and the administrators.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

// Allowed command numbers (UInt16 each, commandCount of them) and allowed
// method names (an SInt16 count, then that many length-prefixed names). The
// lists are in-memory blocks in host order; either may be nil.
struct FormulaFilter {
  Handle commands = nullptr;
  SInt16 commandCount = 0;
  Handle methodNames = nullptr;
};

// 'FEc3' and 'FEsu' of the open database (0 or 1).
struct FormulaFilterSettings {
  UInt8 allowEverything = 0;
  UInt8 allowEverythingToAdmins = 0;
};
FormulaFilterSettings& FormulaSettings();

// Who the running process's user is: app/SecurityServices.cpp installs the
// security manager's answers. Empty: a plain user.
struct FormulaUserCheck {
  bool (*isAdmin)() = nullptr;
  bool (*isDesigner)() = nullptr;
};
FormulaUserCheck& CurrentFormulaUserCheck();

// True under either override; otherwise whether the number is in the list
// (no list: false).
bool IsCommandAllowedInFormula(const FormulaFilter& filter, SInt16 command);
// The same with the names compared as the database compares texts.
bool IsMethodAllowedInFormula(const FormulaFilter& filter, ConstStr255Param name);

// Host call 248: a plug-in asks for a method text to be rewritten. The
// conversion it would apply does nothing in this system, so the text is
// never changed and the answer is false.
bool RewriteMethodText(SInt32 value, Handle text);

}  // namespace shell
