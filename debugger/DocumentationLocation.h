// Where the language's HTML documentation lives: a web address and a local
// folder, each the database's own preference ('DOCH' 2 and 3) when it has
// one, else the application's text (STR# 875 items 1 and 2), else a
// built-in default.
#pragma once

#include "platform/MacTypes.h"

namespace debugger {

inline constexpr ResType kDocumentationPrefType = 'DOCH';
enum : SInt16 {
  kDocumentationUrlPref = 2,
  kDocumentationFolderPref = 3,
};
inline constexpr SInt16 kDocumentationTexts = 875;
inline constexpr const char* kDefaultDocumentationUrl = "https://doc.q7server.org/";
inline constexpr const char* kDefaultDocumentationFolder = ":Documentation:";

// The address, always ending in "/" (one is added when missing).
void GetDocumentationURL(StringPtr text);
void GetDocumentationFolder(StringPtr text);

}  // namespace debugger
