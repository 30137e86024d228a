// The document selection dialog of SELECT DOCUMENT (905): an open dialog
// started in a folder or a system folder kind, its filters built from a type
// list, answering the chosen documents. Also the small reset of a table's
// form reference that the web server uses.
#pragma once

#include <string>
#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/TableFormRefs.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The option bits of 905.
enum : SInt32 {
  kSelectSeveralDocuments = 1,
  kSelectShowPackages = 2,
  kSelectPackagesAsDocuments = 4,
  kSelectKeepAliases = 8,
  kSelectAttachToFrontWindow = 16,
};

// A type list ("TEXT;.txt;...") sorted as the dialog uses it. An item
// starting with "." names an extension, and so does every item after it;
// the key is the item's text after that dot, its code the first four
// characters of the key (padded with spaces). A key over five characters
// not starting with "*" is a long extension text, kept whole.
struct SelectDocumentTypes {
  std::vector<std::string> longExtensions;
  std::vector<OSType> extensions;  // codes read as extensions, patterns included
  std::vector<OSType> types;       // file types, in order
  bool anyDocument = false;        // an any-document pattern was listed
};
SelectDocumentTypes ParseSelectDocumentTypes(const std::string& typeList);
// Whether the code or item stands for every document ("*" to "****",
// ".*" to ".***", "??^").
bool IsAnyDocumentPattern(const std::string& key);

// Runs the open dialog: with a system folder kind other than 0 it starts
// there; otherwise in the folder the path names, the framework's default
// folder when the path is empty or names no folder. A type the file-type
// registry lacks is registered for the dialog alone. The chosen documents
// are appended to `chosen` by full colon path; true when some were.
bool RunSelectDocumentDialog(const std::string& folderPath, SInt32 systemFolderKind,
                             const std::string& typeList, const std::string& title, SInt32 options,
                             std::vector<std::string>* chosen);
bool SelectDocumentInFolder(const std::string& folderPath, const std::string& typeList,
                            const std::string& title, SInt32 options,
                            std::vector<std::string>* chosen);
bool SelectDocumentInSystemFolder(SInt32 systemFolderKind, const std::string& typeList,
                                  const std::string& title, SInt32 options,
                                  std::vector<std::string>* chosen);

void Command905(CommandArgs* args, const CommandConstants& constants);

// Clears the reference and answers it.
TableFormRef* ResetTableFormRef(TableFormRef* ref);

}  // namespace language::commands
