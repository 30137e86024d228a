#include "chart/base/ChartDocumentPath.h"

#include <cstring>

#include "chart/base/ChartCallHost.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostBlockText.h"
#include "chart/base/ChartStrings.h"
#include "platform/Script.h"

namespace {

// Bit 26 of the environment flags: the host stores documents of its own
// (the structure file's folder is the documents' home then).
constexpr UInt32 kHostStoresDocumentsFlag = UInt32(1) << 26;
constexpr SInt32 kEnvironmentSelector = 56;
constexpr SInt32 kStructureFileSelector = 335;
constexpr SInt32 kDocumentsFolderSelector = 411;

// The folder of a full path: cut after the last single-byte separator; no
// separator leaves no folder.
void CutAfterLastSeparator(StringPtr text, UInt8 separator) {
  SInt16 last = 0;
  for (SInt16 i = 1; i <= text[0]; ++i) {
    if (text[i] == separator &&
        CharacterByteType(text + 1, SInt16(i - 1), smCurrentScript) == smSingleByte)
      last = i;
  }
  text[0] = UInt8(last);
}

}  // namespace

OSErr ChartDocumentPath(const ChartArea* area, StringPtr path, UInt8 separator) {
  path[0] = 0;
  if (!area || area->name[0] == 0) return noErr;
  // The area name is one component: a ':' in it would be a folder step, so
  // it is written as '/', which the file layer maps back to ':' inside the
  // component.
  Str255 component;
  ChartCopyPString(area->name, component, 254);
  for (SInt16 i = 1; i <= component[0]; ++i) {
    if (component[i] == ':') component[i] = '/';
  }
  ChartAppendChar(component, '_');

  EntryPointParams block{};
  ChartCallHost(kEnvironmentSelector, &block);
  const bool storesDocuments = (UInt32(epLong1(block)) & kHostStoresDocumentsFlag) != 0;
  EntryPointParams folderBlock{};
  ChartCallHost(storesDocuments ? kStructureFileSelector : kDocumentsFolderSelector, &folderBlock);
  Str255 folder;
  ChartBlockGetText(&folderBlock, folder);
  if (storesDocuments) CutAfterLastSeparator(folder, separator);

  static constexpr UInt8 kSuffix[] = {4, '.', 'Q', 'C', 'T'};
  const SInt32 total = SInt32(folder[0]) + component[0] + kSuffix[0];
  // A longer path cut to 255 would name another file.
  if (total > 255) return bdNamErr;
  ChartCopyPString(folder, path, 255);
  ChartAppendPString(path, component);
  ChartAppendPString(path, kSuffix);
  return noErr;
}
