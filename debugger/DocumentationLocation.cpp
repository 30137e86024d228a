#include "debugger/DocumentationLocation.h"

#include <cstring>

#include "engine/structure/PrefResources.h"
#include "framework/system/StringLists.h"

namespace debugger {
namespace {

void FromPreferences(SInt16 pref, SInt16 item, const char* fallback, StringPtr text) {
  text[0] = 0;
  // An absent preference (or no structure open) reads as empty.
  if (ReadPrefString(kDocumentationPrefType, pref, text) != noErr) text[0] = 0;
  if (text[0] == 0) GetIndStringText(text, kDocumentationTexts, item);
  if (text[0] == 0) {
    text[0] = UInt8(std::strlen(fallback));
    std::memcpy(text + 1, fallback, text[0]);
  }
}

}  // namespace

void GetDocumentationURL(StringPtr text) {
  FromPreferences(kDocumentationUrlPref, 1, kDefaultDocumentationUrl, text);
  if (text[0] > 0 && text[text[0]] != '/') {
    // A full string keeps its last character: there is no room for more.
    if (text[0] < 255) text[++text[0]] = '/';
  }
}

void GetDocumentationFolder(StringPtr text) {
  FromPreferences(kDocumentationFolderPref, 2, kDefaultDocumentationFolder, text);
}

}  // namespace debugger
