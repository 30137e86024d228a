/*
 * Each public dialog call probes for memory, holds window updates and hands over to its Run
 * function, which builds options from the filter set, asks one question and checks the answer
 * before filling the reply. The filter set is input and output at once: asking writes the pressed
 * button and the picked entry into it, and the filter and type lookups that follow read that entry
 * back. The asking step therefore has to come before the checks. A refused answer returns the same
 * code as a cancel and leaves the reply untouched.
 */
#include "framework/system/NavFileDialogs.h"

#include <memory>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileDialogFilter.h"
#include "framework/system/VFolder.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"

namespace {

constexpr ResType kKindResource = 'kind';
constexpr SInt16 kKindId = 9000;
constexpr OSType kApplicationNameTag = 'apnm';
// A dialog is not shown unless this much memory is free.
constexpr Size kDialogMemory = 12000;

// Reads the name at a fixed place in the resource: the tag in bytes 10 to 13, a length byte at 14,
// the text from 15. A missing or purged resource, or another tag, gives an empty name.
std::string ClientName() {
  Handle h = GetResource(kKindResource, kKindId);
  if (!h || !*h) return std::string();
  const Size size = GetHandleSize(h);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
  if (size < 15 || platform::ReadBE32(bytes + 10) != kApplicationNameTag) return std::string();
  // The length byte is clipped to what the resource holds: a 20-byte resource claiming 9
  // characters yields 5.
  const size_t length = std::min<size_t>(bytes[14], size_t(size) - 15);
  return std::string(reinterpret_cast<const char*>(bytes + 15), length);
}

OSType NativeTypeOf(OSType type) {
  VSystem* system = Framework().system;
  return system ? system->GetNativeFileType(type) : type;
}

// The question the dialog stands for.
platform::Question MakeQuestion(const char* call, const NavDialogOptions& options,
                                const VFileDialogFilter& set) {
  platform::Question q;
  q.kind = platform::QuestionKind::kFileDialog;
  q.source = call;
  if (!set.GetLogName().empty()) q.source += " " + set.GetLogName();
  if (!options.message.empty()) q.texts.push_back(options.message);
  if (!options.windowTitle.empty()) q.texts.push_back(options.windowTitle);
  if (!options.saveFileName.empty()) q.texts.push_back(options.saveFileName);
  // The check runs on a local copy, so the set's own folder stays as it is; a start folder that
  // does not exist is left out of the question.
  if (const VFolder* start = set.GetDefaultLocation())
    if (VFolder copy(*start); copy.CheckExists()) q.texts.push_back(copy.GetPath());
  // Empty unless the set has more than one entry, so the description of a lone entry is not part
  // of the question.
  for (const std::string& entry : options.popupExtension) q.texts.push_back(entry);
  for (SInt32 b = 1; b <= 2; ++b)
    if (std::string title; set.GetCustomButtonTitle(b, &title)) q.texts.push_back(title);
  return q;
}

// Returns the cancel code so that a check can end its run in one statement; the log line is what
// tells a refusal from a real cancel.
OSErr Refuse(const char* call, const std::string& answer, const char* why) {
  platform::Log(platform::LogLevel::kWarning,
                std::string(call) + ": answer \"" + answer + "\" refused: " + why);
  return userCanceledErr;
}

// Asks; on a cancel records the extra button pressed. noErr with the
// answer's text, or userCanceledErr.
OSErr AskDialog(const char* call, const NavDialogOptions& options, VFileDialogFilter* set,
                platform::Answer* answer) {
  // Cleared before asking, or a set used twice would still report the button of its previous run.
  set->SetPressedButton(0);
  *answer = platform::Ask(MakeQuestion(call, options, *set));
  if (answer->result != noErr) {
    // After a cancel, item numbers a button and not a pop-up entry; a button without a title is
    // not recorded.
    if (set->GetCustomButtonTitle(answer->item, nullptr)) set->SetPressedButton(answer->item);
    return userCanceledErr;
  }
  // Entries count from 1 and 0 means no pick, so with two entries 0 to 2 pass and 3 is refused.
  if (answer->item < 0 || answer->item > set->CountFileFilters())
    return Refuse(call, answer->text, "no such pop-up entry");
  // Item 0 leaves the chosen entry as the set already had it; a caller reusing a set resets it to
  // start with none chosen.
  if (answer->item > 0) set->SetChosenFilter(answer->item);
  return noErr;
}

bool IsFolderRef(const FSRef& ref) {
  bool folder = false;
  return FSRefExists(ref, &folder) == noErr && folder;
}

// The block is given back at once: the probe tells whether it could be had at this moment and
// reserves nothing.
bool HasFreeMemoryForDialog() {
  Ptr probe = NewPtr(kDialogMemory);
  if (!probe) return false;
  DisposePtr(probe);
  return true;
}

// Window updates are held while a dialog is up, as the host asks.
class StDialogUpdates {
 public:
  StDialogUpdates() {
    if (VEngine* engine = Framework().engine) engine->HoldUpdates();
  }
  // Runs however the scope is left. The engine is looked up again, so hold and release pair up as
  // long as the global engine stays the same in between.
  ~StDialogUpdates() {
    if (VEngine* engine = Framework().engine) engine->ReleaseUpdates();
  }
  // A copy would release a second time for a single hold.
  StDialogUpdates(const StDialogUpdates&) = delete;
  StDialogUpdates& operator=(const StDialogUpdates&) = delete;
};

}  // namespace

NavDialogOptions FillNavDialogOptions(const VFileDialogFilter& set, NavDialogKind kind,
                                      const std::string* defaultName) {
  NavDialogOptions o;
  const bool save = kind == NavDialogKind::kSave;
  if (set.allowPreviews) o.flags |= kNavAllowPreviews;
  if (set.doNotResolveAliases) o.flags |= kNavDontResolveAliases;
  if (set.allowOpeningPackages) o.flags |= kNavAllowOpenPackages;
  if (set.selectAllReadable) o.flags |= kNavSelectAllReadableItem;
  if (set.allowSeveralFiles) o.flags |= kNavAllowMultipleFiles;
  if (set.supportPackages) o.flags |= kNavSupportPackages;
  // Two bits follow this switch. The second depends on the kind: stationery for a save dialog,
  // automatic translation for the others, where the bit is set to turn it off. An open set with
  // one entry, noTypePopupForOne on and nothing else gives 0x04 + 0x02 + 0x01 = 0x07.
  if (set.allowTranslation) {
    o.flags &= ~UInt32(kNavDontAddTranslateItems);
    if (save)
      o.flags |= kNavAllowStationery;
    else
      o.flags &= ~UInt32(kNavDontAutoTranslate);
  } else {
    o.flags |= kNavDontAddTranslateItems;
    if (save)
      o.flags &= ~UInt32(kNavAllowStationery);
    else
      o.flags |= kNavDontAutoTranslate;
  }
  if (set.noTypePopupForOne && set.CountFileFilters() == 1) o.flags |= kNavNoTypePopup;
  set.GetLocation(&o.locationH, &o.locationV);
  o.message = set.GetMessage();
  o.windowTitle = set.GetTitle();
  o.preferenceKey = set.GetPreferenceKey();
  o.windowModal = set.GetParentWindow() != nullptr;
  if (save && defaultName) {
    o.saveFileName = *defaultName;
    o.flags |= kNavPreserveSaveFileExtension;
  }
  o.clientName = ClientName();
  const SInt32 count = set.CountFileFilters();
  if (count > 1)
    for (SInt32 i = 1; i <= count; ++i)
      o.popupExtension.push_back(set.GetFileFilterAt(i)->GetDescription());
  // A lone entry without type identifiers leaves this false, yet RunGetFileDialog filters the
  // answer for such a set all the same.
  o.objectFilter =
      count > 1 || (count == 1 && set.GetFileFilterAt(1)->GetTypeIdentifierCount() > 0);
  return o;
}

// Uses the default entry, not the chosen one. Null also results when there is no such entry or the
// handle cannot be allocated.
Handle MakeNavTypeList(const VFileDialogFilter& set) {
  const VFileFilter* f = set.GetFileFilterAt(set.GetDefaultFilter());
  if (!f) return nullptr;
  const std::vector<OSType>& types = f->GetTypes();
  if (types.empty() || (types.size() == 1 && types[0] == kAnyFileType)) return nullptr;
  // An 8-byte header and 4 bytes a type: two types take 16 bytes.
  Handle h = NewHandle(Size(8 + 4 * types.size()));
  if (!h) return nullptr;
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  platform::WriteBE32(p, '****');
  platform::WriteBE16(p + 4, 0);
  platform::WriteBE16(p + 6, UInt16(types.size()));
  for (size_t i = 0; i < types.size(); ++i)
    platform::WriteBE32(p + 8 + 4 * i, NativeTypeOf(types[i]));
  return h;
}

bool NavObjectFilter(const VFileDialogFilter& set, const FSRef& item) {
  bool folder = false;
  // A missing item passes, so a caller that needs a real file must test for it first, as
  // RunGetFileDialog does.
  if (FSRefExists(item, &folder) != noErr || folder) return true;
  // A null entry stands for none chosen and falls through to the loop. With no entries at all the
  // loop finds nothing and every file is hidden, which is why RunGetFileDialog skips this filter
  // for an empty set.
  if (const VFileFilter* chosen = set.GetFileFilterAt(set.GetChosenFilter()))
    return chosen->MatchesFSRef(item, &set);
  for (SInt32 i = 1; i <= set.CountFileFilters(); ++i)
    if (set.GetFileFilterAt(i)->MatchesFSRef(item, &set)) return true;
  return false;
}

OSErr RunGetFileDialog(VFileDialogFilter* set, NavDialogReply* reply) {
  if (!set || !reply) return paramErr;
  constexpr const char* kCall = "GetFileDialog";
  const NavDialogOptions options = FillNavDialogOptions(*set, NavDialogKind::kOpen, nullptr);
  platform::Answer answer;
  if (OSErr err = AskDialog(kCall, options, set, &answer); err != noErr) return err;
  std::vector<FSRef> items;
  size_t from = 0;
  // The bound includes the size so that the last line, which has no newline after it, is still
  // taken. For "a\nb" from goes 0, 2, 4 and the loop ends past size 3; an empty answer makes one
  // pass with an empty path.
  while (from <= answer.text.size()) {
    size_t end = answer.text.find('\n', from);
    if (end == std::string::npos) end = answer.text.size();
    const std::string path = answer.text.substr(from, end - from);
    // Moved on before the blank-line test, or the continue would repeat the same line forever.
    from = end + 1;
    if (path.empty()) continue;
    FSRef ref;
    bool folder = false;
    if (FSMakeRefFromColonPath(path, &ref) != noErr || FSRefExists(ref, &folder) != noErr)
      return Refuse(kCall, answer.text, "no such file");
    if (folder) return Refuse(kCall, answer.text, "a folder, not a file");
    if (options.objectFilter || set->CountFileFilters() == 1)
      if (!NavObjectFilter(*set, ref)) return Refuse(kCall, answer.text, "hidden by the filter");
    items.push_back(ref);
  }
  if (items.empty()) return Refuse(kCall, answer.text, "no file named");
  // Tested after the loop, so a bad path is logged with its own reason even when one file was
  // allowed.
  if (items.size() > 1 && !set->allowSeveralFiles)
    return Refuse(kCall, answer.text, "one file only");
  reply->items = items;
  FSCatalogInfo info;
  // Type, creator and stationery describe the first file alone. If its information cannot be read
  // the run still succeeds and these fields keep their former values.
  if (FSGetCatalogInfo(items[0], &info) == noErr) {
    reply->type = info.fileType;
    reply->creator = info.fileCreator;
    reply->stationery = (info.finderFlags & kIsStationery) != 0;
  }
  return noErr;
}

OSErr RunPutFileDialog(VFileDialogFilter* set, const std::string* defaultName,
                       NavDialogReply* reply) {
  if (!set || !reply) return paramErr;
  constexpr const char* kCall = "PutFileDialog";
  const NavDialogOptions options = FillNavDialogOptions(*set, NavDialogKind::kSave, defaultName);
  platform::Answer answer;
  if (OSErr err = AskDialog(kCall, options, set, &answer); err != noErr) return err;
  // The last colon parts folder and name: "Disk:Docs:out.txt" splits into "Disk:Docs:" and
  // "out.txt". A text without a colon, or ending in one, has no name and is refused.
  const size_t colon = answer.text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= answer.text.size())
    return Refuse(kCall, answer.text, "no name typed");
  FSRef folder;
  if (FSMakeRefFromColonPath(answer.text.substr(0, colon + 1), &folder) != noErr ||
      !IsFolderRef(folder))
    return Refuse(kCall, answer.text, "no such folder");
  FSRef target;
  bool existingFolder = false;
  if (FSMakeChildRef(folder, answer.text.substr(colon + 1), &target) != noErr)
    return Refuse(kCall, answer.text, "not a file name");
  // A file of that name is accepted, and so is a name not yet in use; only a folder stands in the
  // way.
  if (FSRefExists(target, &existingFolder) == noErr && existingFolder)
    return Refuse(kCall, answer.text, "a folder of that name exists");
  // The reply carries the parent folder; target served for the checks alone.
  reply->items = {folder};
  reply->saveName = answer.text.substr(colon + 1);
  // The entry picked decides the type, or the default entry when none was picked. Without an entry
  // or types, type and creator stay as they were.
  if (const VFileFilter* f = set->GetFileFilterAt(set->GetChosenFilter() ? set->GetChosenFilter()
                                                                         : set->GetDefaultFilter());
      f && !f->GetTypes().empty()) {
    reply->type = NativeTypeOf(f->GetTypes()[0]);
    reply->creator = f->GetCompanions()[0];
  }
  return noErr;
}

OSErr RunChooseFolderDialog(VFileDialogFilter* set, NavDialogReply* reply) {
  if (!set || !reply) return paramErr;
  constexpr const char* kCall = "ChooseFolderDialog";
  const NavDialogOptions options =
      FillNavDialogOptions(*set, NavDialogKind::kChooseFolder, nullptr);
  platform::Answer answer;
  if (OSErr err = AskDialog(kCall, options, set, &answer); err != noErr) return err;
  FSRef folder;
  if (FSMakeRefFromColonPath(answer.text, &folder) != noErr || !IsFolderRef(folder))
    return Refuse(kCall, answer.text, "no such folder");
  reply->items = {folder};
  // Clears what a reused reply may still hold from a file.
  reply->type = reply->creator = 0;
  return noErr;
}

// The first file is returned as an object of its own, besides the one added to chosen, so the
// caller deletes both.
VFile* GetFileDialog(VFileDialogFilter* set, std::vector<VFile*>* chosen) {
  if (!set || !HasFreeMemoryForDialog()) return nullptr;
  NavDialogReply reply;
  OSErr err;
  {
    // The inner scope releases the updates before the result objects are made.
    StDialogUpdates held;
    err = RunGetFileDialog(set, &reply);
  }
  if (err != noErr) return nullptr;
  if (chosen)
    for (const FSRef& item : reply.items) chosen->push_back(new VFile(item));
  // A run that ends with noErr has at least one item, so index 0 exists.
  return new VFile(reply.items[0]);
}

VFile* PutFileDialog(const std::string* defaultName, VFileDialogFilter* set) {
  if (!set || !HasFreeMemoryForDialog()) return nullptr;
  NavDialogReply reply;
  OSErr err;
  {
    StDialogUpdates held;
    err = RunPutFileDialog(set, defaultName, &reply);
  }
  if (err != noErr) return nullptr;
  // The file carries the framework's code of the chosen entry; the creator
  // is that entry's companion code.
  return new VFile(VFolder(reply.items[0]), reply.saveName, set->GetChosenType(), reply.creator);
}

VFolder* ChooseFolderDialog(VFileDialogFilter* set) {
  if (!set || !HasFreeMemoryForDialog()) return nullptr;
  NavDialogReply reply;
  OSErr err;
  {
    StDialogUpdates held;
    err = RunChooseFolderDialog(set, &reply);
  }
  return err == noErr ? new VFolder(reply.items[0]) : nullptr;
}

void InitFileDialogs() {}
