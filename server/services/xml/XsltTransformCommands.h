// The XSLT commands: transform three files or three BLOBs (882), set a
// stylesheet parameter of the process's processor (883), read the last
// transformation error (884). 882 and 883 make the process's XSLTCommands
// when it has none and clear its error record first.
#pragma once

#include "language/core/CommandDispatcher.h"

namespace server::xml {

// The errors 882 records itself.
inline constexpr char16_t kXsltMixedKinds[] = u"Cannot mix files and blobs in this command";
inline constexpr char16_t kXsltWrongKinds[] = u"The command was expecting blob or str variables";
inline constexpr char16_t kXsltMissingInput[] = u"Could not find input file";

void XsltTransformCommand(language::CommandArgs* args, const language::CommandConstants&);  // 882
void XsltSetParameterCommand(language::CommandArgs* args,
                             const language::CommandConstants&);  // 883
void XsltGetLastErrorCommand(language::CommandArgs* args,
                             const language::CommandConstants&);  // 884

}  // namespace server::xml
