// VSystem's file dialogs. A server has nobody to pick a file, so each dialog
// is put as one question to the Responder: the daemon's policy cancels, a
// test script answers with a colon path. The dialog resources still decide
// the message shown and the type the caller gets back.
//
// 'FGET' (open): flags 0, location 2-5, message 6 (32-byte string
// reference), default filter position 38, filter count 40, then per filter
// a 32-byte description, the main type, a count n and n further types.
// 'FPUT' (save): the same header, then filters of 44 bytes: description,
// default type, type, companion code. A default position below 0 or above
// the count means 1; 0 means no filter is chosen.

#include <string>
#include <vector>

#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Responder.h"

namespace {

constexpr ResType kOpenDialogType = 'FGET';
constexpr ResType kSaveDialogType = 'FPUT';
constexpr size_t kMessageOffset = 6;
constexpr size_t kStringRefSize = 32;
constexpr size_t kDefaultPositionOffset = 38;
constexpr size_t kCountOffset = 40;
constexpr size_t kFirstFilter = 42;
constexpr size_t kSaveFilterSize = 44;

// What a dialog resource tells a dialog that nobody sees: its message and
// the type of the filter it starts on.
struct DialogDescription {
  std::string message;
  OSType chosenType = 0;
};

DialogDescription ReadDialogResource(VResourceFile* file, ResType type, SInt16 id) {
  DialogDescription d;
  if (!file) return d;
  Handle h = file->GetResource(type, id, nullptr);
  if (!h || !*h) return d;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
  const size_t size = size_t(GetHandleSize(h));
  if (size >= kFirstFilter) {
    unsigned char ref[kStringRefSize];
    std::copy_n(bytes + kMessageOffset, kStringRefSize, ref);
    if (ref[0] > kStringRefSize - 1) ref[0] = kStringRefSize - 1;
    Str255 message;
    file->ResolveStringRef(message, ref);
    d.message.assign(reinterpret_cast<const char*>(message + 1), message[0]);
    const SInt32 count = SInt16(platform::ReadBE16(bytes + kCountOffset));
    SInt32 position = SInt16(platform::ReadBE16(bytes + kDefaultPositionOffset));
    if (position < 0 || position > count) position = 1;
    // Walk to the default filter; a filter cut short by the resource's end
    // ends the walk.
    size_t at = kFirstFilter;
    for (SInt32 i = 1; i <= count && position > 0; ++i) {
      if (type == kSaveDialogType) {
        if (at + kSaveFilterSize > size) break;
        if (i == position) {
          const OSType defaultType = platform::ReadBE32(bytes + at + kStringRefSize);
          d.chosenType = defaultType ? defaultType : platform::ReadBE32(bytes + at + 36);
          break;
        }
        at += kSaveFilterSize;
      } else {
        if (at + kStringRefSize + 6 > size) break;
        const OSType mainType = platform::ReadBE32(bytes + at + kStringRefSize);
        const size_t further = platform::ReadBE16(bytes + at + kStringRefSize + 4);
        const size_t length = kStringRefSize + 6 + 4 * further;
        if (at + length > size) break;
        if (i == position) {
          d.chosenType = mainType;
          if (!d.chosenType && further > 0)
            d.chosenType = platform::ReadBE32(bytes + at + kStringRefSize + 6);
          break;
        }
        at += length;
      }
    }
  }
  file->ReleaseResource(h);
  return d;
}

// Asks the Responder; the chosen colon path, or empty when cancelled.
std::string AskForItem(const char* call, const std::string& message, const std::string& name,
                       VPath* defaultItem) {
  platform::Question q;
  q.kind = platform::QuestionKind::kFileDialog;
  q.source = call;
  q.texts.push_back(message);
  if (!name.empty()) q.texts.push_back(name);
  if (defaultItem && defaultItem->CheckExists()) q.texts.push_back(defaultItem->GetPath());
  const platform::Answer a = platform::Ask(q);
  return a.result == noErr ? a.text : std::string();
}

VFile* FileOrNull(const std::string& path) { return path.empty() ? nullptr : new VFile(path); }

}  // namespace

VFile* VSystem::GetFileDialog(const std::string& message, VFolder* defaultLocation) {
  return FileOrNull(AskForItem("GetFileDialog", message, std::string(), defaultLocation));
}

VFile* VSystem::PutFileDialog(const std::string& message, const std::string& defaultName,
                              VFolder* defaultLocation) {
  return FileOrNull(AskForItem("PutFileDialog", message, defaultName, defaultLocation));
}

VFolder* VSystem::GetFolderDialog(const std::string& message, VFolder* defaultLocation) {
  const std::string path = AskForItem("GetFolderDialog", message, std::string(), defaultLocation);
  return path.empty() ? nullptr : new VFolder(path);
}

VFile* VSystem::GetFileDialogFromResource(VResourceFile* file, SInt16 id, OSType* chosenType,
                                          VFolder* defaultLocation) {
  const DialogDescription d = ReadDialogResource(file, kOpenDialogType, id);
  const std::string source = "GetFileDialog FGET " + std::to_string(id);
  const std::string path = AskForItem(source.c_str(), d.message, std::string(), defaultLocation);
  if (chosenType) *chosenType = d.chosenType;
  return FileOrNull(path);
}

VFile* VSystem::PutFileDialogFromResource(const std::string& name, VResourceFile* file, SInt16 id,
                                          OSType* chosenType, VFile* defaultFile) {
  const DialogDescription d = ReadDialogResource(file, kSaveDialogType, id);
  const std::string source = "PutFileDialog FPUT " + std::to_string(id);
  const std::string path = AskForItem(source.c_str(), d.message, name, defaultFile);
  if (chosenType) *chosenType = d.chosenType;
  return FileOrNull(path);
}

VFile* VSystem::GetFileDialogFromNamedResource(VResourceFile* file, const std::string& resourceName,
                                               OSType* chosenType, VFolder* defaultLocation) {
  const SInt16 id = file ? file->GetIdByCName(kOpenDialogType, resourceName.c_str()) : 0;
  return GetFileDialogFromResource(file, id, chosenType, defaultLocation);
}

VFile* VSystem::PutFileDialogFromNamedResource(const std::string& name, VResourceFile* file,
                                               const std::string& resourceName, OSType* chosenType,
                                               VFile* defaultFile) {
  const SInt16 id = file ? file->GetIdByCName(kSaveDialogType, resourceName.c_str()) : 0;
  return PutFileDialogFromResource(name, file, id, chosenType, defaultFile);
}
