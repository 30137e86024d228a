#include "framework/system/VFileDialogFilter.h"

#include <algorithm>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/QuickTimePictures.h"
#include "framework/system/VFolder.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

constexpr OSType kTextType = 'TEXT';
constexpr OSType kGraphicsImporters = 'grip';
constexpr size_t kStringRefSize = 32;
constexpr size_t kMessageOffset = 6;
constexpr size_t kDefaultPositionOffset = 38;
constexpr size_t kCountOffset = 40;
constexpr size_t kFirstEntry = 42;
constexpr size_t kOpenEntryFixed = kStringRefSize + 6;  // description, main type, count
constexpr size_t kSaveEntrySize = 44;

// 'FGET' flags.
constexpr UInt8 kGetAllowTranslation = 0x80;
constexpr UInt8 kGetAcceptAllTypes = 0x40;
constexpr UInt8 kGetAllowPreviews = 0x20;
constexpr UInt8 kGetUnread = 0x10;
constexpr UInt8 kGetNoAliasResolution = 0x08;
constexpr UInt8 kGetOpenPackages = 0x04;
constexpr UInt8 kGetSelectAllReadable = 0x02;
constexpr UInt8 kGetSeveralFiles = 0x01;
// 'FPUT' flags.
constexpr UInt8 kPutAllowTranslation = 0x80;
constexpr UInt8 kPutAcceptAllTypes = 0x40;
constexpr UInt8 kPutNoTypePopup = 0x20;

VSystem* System() { return Framework().system; }

bool IsRegistered(OSType type) { return System() && System()->IsRegisteredType(type); }

std::string Cut(const std::string& text, size_t max) { return text.substr(0, max); }

// The framework's code for a type given in a list, registering one the map
// does not know; such codes go to *registered so they can be dropped again.
OSType TypeFromList(OSType t, SInt16 mode, OSType previous, bool getDialog,
                    std::vector<OSType>* registered) {
  VSystem* system = System();
  if (t == kAnyFileType && getDialog) return kAnyFileType;
  if (!system) return mode == 2 ? t : previous;
  switch (mode) {
    case 0: {
      OSType b = system->MapFileType(t, false, nullptr);
      if (b == 0) {
        b = system->RegisterExtension(t);
        registered->push_back(b);
      }
      return b;
    }
    case 1: {
      VSystem::NormalizeTypeCode(&t);
      OSType b = system->GetTypeForNativeType(t);
      if (b == 0) {
        b = system->RegisterNativeType(t);
        registered->push_back(b);
      }
      return b;
    }
    case 2: return t;
    default: return previous;
  }
}

}  // namespace

// ---- VFileFilter

VFileFilter::VFileFilter(const std::string& description, OSType type, OSType companion)
    : fDescription(Cut(description, 63)) {
  if (type != 0) AddType(type, companion);
  fDefaultType = type;
}

VFileFilter::~VFileFilter() = default;

void VFileFilter::SetDescription(const std::string& description) {
  fDescription = Cut(description, 63);
}

void VFileFilter::AddType(OSType type, OSType companion) {
  if (!IsRegistered(type)) return;
  fTypes.push_back(type);
  fCompanions.push_back(companion);
  if (fDefaultType == 0) fDefaultType = type;
}

bool VFileFilter::MatchesNameAndType(const std::string& name, OSType nativeType,
                                     const VFileDialogFilter* set) const {
  if (fTypes.empty()) return true;
  VSystem* system = System();
  const bool byName = nativeType == 0 || (set && set->HasAcceptedTypes());
  const OSType extension = byName ? VSystem::ExtensionCodeFromName(name) : 0;
  for (OSType t : fTypes) {
    if (t == kAnyFileType) return true;
    if (!system) continue;
    const OSType native = system->GetNativeFileType(t);
    if (nativeType == 0 || (set && set->AcceptsType(t))) {
      // A plain text file is not taken for every type stored as text: those
      // are told apart by their extension.
      if (nativeType == native && !(native == kTextType && t != kTextType)) return true;
      if (extension != 0 && extension == system->GetExtensionCodeForType(t)) return true;
    } else if (nativeType == native) {
      return true;
    }
  }
  return false;
}

bool VFileFilter::MatchesFSRef(const FSRef& ref, const VFileDialogFilter* set) const {
  if (fTypes.empty() && fIdentifiers.empty()) return true;
  FSCatalogInfo info;
  if (FSGetCatalogInfo(ref, &info) != noErr) return true;
  // Without the identifier functions a filter of identifiers alone cannot
  // tell items apart, so it hides nothing.
  if (fTypes.empty()) return true;
  const OSType extension = VSystem::ExtensionCodeFromName(FSRefGetName(ref));
  std::string name = ".";
  for (int i = 0; i < 4 && extension; ++i)
    if (const char c = char(extension >> (24 - 8 * i))) name += c;
  return MatchesNameAndType(name, info.fileType, set);
}

std::string VFileFilter::GetTypeIdentifierAt(SInt32 position) const {
  if (position < 1 || position > SInt32(fIdentifiers.size())) return std::string();
  return fIdentifiers[size_t(position - 1)];
}

void VFileFilter::AddTypeIdentifier(const std::string& identifier) {
  fIdentifiers.push_back(Cut(identifier, 255));
}

bool TypeIdentifierFunctionsAvailable() { return false; }

// ---- VFileDialogFilter

VFileDialogFilter::VFileDialogFilter() = default;
VFileDialogFilter::~VFileDialogFilter() = default;

void VFileDialogFilter::AddFileFilter(VFileFilter* filter) {
  if (filter) fFilters.emplace_back(filter);
}

VFileFilter* VFileDialogFilter::GetFileFilterAt(SInt32 position) const {
  if (position < 1 || position > SInt32(fFilters.size())) return nullptr;
  return fFilters[size_t(position - 1)].get();
}

void VFileDialogFilter::SetCustomButtons(const std::string& title1, const std::string& title2) {
  const std::string* titles[2] = {&title1, &title2};
  for (int i = 0; i < 2; ++i)
    fButtonTitles[i] =
        titles[i]->empty() ? nullptr : std::make_unique<std::string>(Cut(*titles[i], 80));
}

bool VFileDialogFilter::GetCustomButtonTitle(SInt32 button, std::string* title) const {
  if (button < 1 || button > 2 || !fButtonTitles[button - 1]) return false;
  if (title) *title = *fButtonTitles[button - 1];
  return true;
}

OSType VFileDialogFilter::GetChosenType() const {
  const VFileFilter* f = GetFileFilterAt(fChosenFilter ? fChosenFilter : fDefaultFilter);
  return f ? f->GetDefaultType() : 0;
}

void VFileDialogFilter::GetLocation(SInt16* h, SInt16* v) const {
  if (h) *h = fLocationH;
  if (v) *v = fLocationV;
}

void VFileDialogFilter::SetLocation(SInt16 h, SInt16 v) {
  fLocationH = h;
  fLocationV = v;
}

void VFileDialogFilter::AddAcceptedType(OSType type) {
  if (std::find(fAcceptedTypes.begin(), fAcceptedTypes.end(), type) == fAcceptedTypes.end())
    fAcceptedTypes.push_back(type);
}

bool VFileDialogFilter::AcceptsType(OSType type) const {
  return acceptAllTypes ||
         std::find(fAcceptedTypes.begin(), fAcceptedTypes.end(), type) != fAcceptedTypes.end();
}

bool VFileDialogFilter::HasAcceptedTypes() const {
  return acceptAllTypes || !fAcceptedTypes.empty();
}

void VFileDialogFilter::SetDefaultLocation(const VFolder* folder) {
  fDefaultLocation = folder ? std::make_unique<VFolder>(*folder) : nullptr;
}

std::string VFileDialogFilter::ResolveDescription(VResourceFile* file, const UInt8* ref) {
  unsigned char text[kStringRefSize];
  std::copy_n(ref, kStringRefSize, text);
  if (text[0] > kStringRefSize - 1) text[0] = kStringRefSize - 1;
  Str255 resolved = {0};
  file->ResolveStringRef(resolved, text);
  return std::string(reinterpret_cast<const char*>(resolved + 1), resolved[0]);
}

SInt32 VFileDialogFilter::ReadHeader(VResourceFile* file, const UInt8* bytes, size_t size) {
  if (size < kFirstEntry) return -1;
  SetLocation(SInt16(platform::ReadBE16(bytes + 2)), SInt16(platform::ReadBE16(bytes + 4)));
  SetMessage(ResolveDescription(file, bytes + kMessageOffset));
  const SInt32 count = SInt16(platform::ReadBE16(bytes + kCountOffset));
  SInt32 position = SInt16(platform::ReadBE16(bytes + kDefaultPositionOffset));
  if (position < 0 || position > count) position = 1;
  SetDefaultFilter(position);
  return std::max<SInt32>(count, 0);
}

// ---- Open dialogs

VGetFileDialogFilter::VGetFileDialogFilter(VResourceFile* file, SInt16 id) {
  SetLogName("FGET " + std::to_string(id));
  if (!file) return;
  Handle h = file->GetResource('FGET', id, nullptr);
  if (!h) return;
  if (*h) {
    const size_t size = size_t(GetHandleSize(h));
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
    const SInt32 count = ReadHeader(file, bytes, size);
    if (count >= 0) {
      const UInt8 flags = bytes[0];
      allowTranslation = flags & kGetAllowTranslation;
      acceptAllTypes = flags & kGetAcceptAllTypes;
      allowPreviews = flags & kGetAllowPreviews;
      unreadFlag = flags & kGetUnread;
      doNotResolveAliases = flags & kGetNoAliasResolution;
      allowOpeningPackages = flags & kGetOpenPackages;
      selectAllReadable = flags & kGetSelectAllReadable;
      allowSeveralFiles = flags & kGetSeveralFiles;
    }
    VSystem* system = System();
    size_t at = kFirstEntry;
    // An entry cut short by the resource's end ends the list.
    for (SInt32 i = 0; i < count && at + kOpenEntryFixed <= size; ++i) {
      const UInt8* e = bytes + at;
      const size_t further = platform::ReadBE16(e + kStringRefSize + 4);
      const size_t length = kOpenEntryFixed + 4 * further;
      if (at + length > size) break;
      auto* filter = new VFileFilter(ResolveDescription(file, e), 0, 0);
      AddFileFilter(filter);
      const OSType main = platform::ReadBE32(e + kStringRefSize);
      if (IsRegistered(main))
        filter->AddType(main, 0);
      else
        filter->SetDefaultType(main);
      if (main == kGraphicsImporters) {
        AddGraphicsImporterTypes(this, filter);
      } else {
        for (size_t k = 0; k < further; ++k) {
          OSType t = platform::ReadBE32(e + kOpenEntryFixed + 4 * k);
          if (system && !system->IsRegisteredType(t)) {
            const OSType mapped = system->MapFileType(t, false, nullptr);
            if (mapped != 0) {
              t = mapped;
            } else {
              t = system->RegisterExtension(t);
              fRegistered.push_back(t);
            }
          }
          filter->AddType(t, 0);
          if (filter->GetDefaultType() == 0) filter->SetDefaultType(t);
        }
      }
      at += length;
    }
  }
  file->ReleaseResource(h);
}

VGetFileDialogFilter::VGetFileDialogFilter(const std::vector<OSType>& types,
                                           const std::vector<std::string>& descriptions,
                                           SInt16 mode) {
  OSType previous = 0;
  for (size_t i = 0; i < descriptions.size(); ++i) {
    const OSType t = i < types.size() ? types[i] : 0;
    const OSType b = TypeFromList(t, mode, previous, true, &fRegistered);
    AddFileFilter(new VFileFilter(descriptions[i], b, 0));
    previous = b;
  }
}

VGetFileDialogFilter::~VGetFileDialogFilter() {
  if (VSystem* system = System())
    for (OSType t : fRegistered) system->UnregisterFileType(t);
}

// ---- Save dialogs

VPutFileDialogFilter::VPutFileDialogFilter(VResourceFile* file, SInt16 id) {
  SetLogName("FPUT " + std::to_string(id));
  if (!file) return;
  Handle h = file->GetResource('FPUT', id, nullptr);
  if (!h) return;
  if (*h) {
    const size_t size = size_t(GetHandleSize(h));
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
    const SInt32 count = ReadHeader(file, bytes, size);
    if (count >= 0) {
      const UInt8 flags = bytes[0];
      allowTranslation = flags & kPutAllowTranslation;
      acceptAllTypes = flags & kPutAcceptAllTypes;
      noTypePopupForOne = flags & kPutNoTypePopup;
    }
    for (SInt32 i = 0; i < count; ++i) {
      const size_t at = kFirstEntry + size_t(i) * kSaveEntrySize;
      if (at + kSaveEntrySize > size) break;
      const UInt8* e = bytes + at;
      const OSType defaultType = platform::ReadBE32(e + kStringRefSize);
      const OSType type = platform::ReadBE32(e + kStringRefSize + 4);
      const OSType companion = platform::ReadBE32(e + kStringRefSize + 8);
      auto* filter = new VFileFilter(ResolveDescription(file, e), 0, 0);
      filter->AddType(type, companion);
      filter->SetDefaultType(defaultType != 0 ? defaultType : type);
      AddFileFilter(filter);
    }
  }
  file->ReleaseResource(h);
}

VPutFileDialogFilter::VPutFileDialogFilter(const std::vector<OSType>& types,
                                           const std::vector<std::string>& descriptions,
                                           SInt16 mode, OSType companion) {
  OSType previous = 0;
  for (size_t i = 0; i < descriptions.size(); ++i) {
    const OSType t = i < types.size() ? types[i] : 0;
    const OSType b = TypeFromList(t, mode, previous, false, &fRegistered);
    AddFileFilter(new VFileFilter(descriptions[i], b, companion));
    previous = b;
  }
}

VPutFileDialogFilter::~VPutFileDialogFilter() {
  if (VSystem* system = System())
    for (OSType t : fRegistered) system->UnregisterFileType(t);
}
