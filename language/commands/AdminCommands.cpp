#include "language/commands/AdminCommands.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/txn/LogSelectors.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/DatabaseProperties.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/PathConversions.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/IndexSearchCommands.h"
#include "language/commands/LogFileCommands.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/MethodFrame.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"

namespace language::commands {

namespace {

// The asterisk given as a parameter.
constexpr UInt8 kAdminStar = 3;
// The first field type the index command leaves alone, whatever the engine
// can index.
constexpr UInt8 kAdminFirstUnindexedType = 12;
// The segments dialog's items: its accept button, and its cancel button,
// which is also its default (nobody can fill it in here).
constexpr SInt32 kSegmentsAcceptItem = 1;
constexpr SInt32 kSegmentsCancelItem = 2;

bool AdminFieldTypeIndexable(UInt8 type) {
  return type < kAdminFirstUnindexedType && IsIndexableFieldType(type);
}

// The path of the index job of a field parameter: the subtable fields the
// reference walks, then the field.
std::vector<SInt16> AdminIndexPath(const CommandArgs* args, SInt16 field) {
  std::vector<SInt16> path;
  if (const CommandParam* param = ArgumentParam(*args, 1); param != nullptr) {
    const SInt16 walked = std::clamp<SInt16>(param->field.pathCount, 0, 5);
    path.assign(param->field.path, param->field.path + walked);
  }
  path.push_back(field);
  return path;
}

// A path text a method gave as a file reference, existing or not; the
// resolver's error when its folder cannot be found or no path can be made.
OSErr AdminFileOfPath(const std::string& text, FSRef* file) {
  FSSpec spec{};
  const OSErr err = ResolveCommandPath(text, &spec);
  if (err != noErr && !(err == fnfErr && spec.name[0] != 0)) return err;
  std::string colonPath;
  if (!FSSpecToHFSPath(spec, &colonPath)) return fnfErr;
  return FSMakeRefFromColonPath(colonPath, file);
}

std::string AdminParamString(const CommandArgs* args, SInt16 i) {
  Str255 text;
  ParamText(args, i, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

AdminCommandHooks& AdminHooks() {
  static AdminCommandHooks hooks;
  return hooks;
}

SInt16 FindPropertiesPageByName(ConstStr255Param name) {
  const std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
  const bool wholePath = !wanted.empty() && wanted[0] == '/';
  const SInt16 count = CountResources(kPropertiesPageType);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle h = GetIndResource(kPropertiesPageType, i);
    if (h == nullptr || *h == nullptr) continue;
    const Size size = GetHandleSize(h);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
    // A page id, then at least the path's length byte, and the path whole.
    if (size < 3 || 3 + Size(bytes[2]) > size) continue;
    std::string path(reinterpret_cast<const char*>(bytes + 3), bytes[2]);
    if (!wholePath) {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) path.erase(0, slash + 1);
    }
    if (path == wanted) return SInt16(UInt16(bytes[0]) << 8 | bytes[1]);
  }
  return kFirstPropertiesPage;
}

bool EditDataSegmentsDialog(FSRef* file) {
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.source = "Data Segments";
  question.texts = {"the data segments dialog: the path of a new segment"};
  question.defaultItem = kSegmentsCancelItem;
  question.cancelItem = kSegmentsCancelItem;
  const platform::Answer answer = platform::Ask(question);
  if (answer.result != noErr || platform::IsCancelAnswer(question, answer) ||
      answer.item != kSegmentsAcceptItem || answer.text.empty())
    return false;
  return AdminFileOfPath(answer.text, file) == noErr;
}

void Command344(CommandArgs* args, const CommandConstants&) {
  // Options: "*" alone does not wait; a number waits and sets the build
  // option; a number then "*" sets the option without waiting.
  bool wait = true;
  bool buildOption = false;
  SInt32 fill = 0;
  if (args->count >= 3 && OperatorMarker(args, 3) == kAdminStar) {
    wait = false;
  } else if (args->count >= 3) {
    buildOption = true;
    fill = ParamLong(args, 3);
    wait = !(args->count >= 4 && OperatorMarker(args, 4) == kAdminStar);
  }
  const SInt16 buildFill = buildOption && fill > 0 ? SInt16(std::min(fill, kMaxIndexBuildFill)) : 0;

  FieldParamPlace place;
  if (!ResolveFieldParamPlace(args, 1, &place)) return;
  if (!AdminFieldTypeIndexable(place.type)) return;
  TableStructure& structure = *const_cast<TableStructure*>(place.structure);
  const FieldDescriptor field = structure.Field(place.field);
  if (ParamFlag(args, 2)) {
    if (field.IsIndexed()) return;
    // Records that other processes keep locked would hold the build up, and
    // the caller with it.
    if (wait && CountLockedRecords(place.table, EngineProcessNumber(), 0) > 0) wait = false;
    QueueIndexBuild(place.table, AdminIndexPath(args, place.field), buildOption ? 1 : 0, buildFill,
                    false);
  } else {
    const SInt32 index = field.IndexNumber();
    if (!field.IsIndexed() || index <= 0) return;
    ClearFieldIndexFlag(structure, place.field);
    QueueIndexDeletion(index);
  }
  if (wait) WaitForIndexQueue();
}

void Command345(CommandArgs* args, const CommandConstants&) {
  const std::string name = OperatorMarker(args, 1) == kAdminStar ? "*" : AdminParamString(args, 1);
  if (name == "*") {
    FinishLogFileChange(CloseLogFile());
    return;
  }
  // The log in use is stopped only once its successor is known and can be
  // made: a cancelled choice or a bad path leaves it logging, and a new
  // file takes over from it in one durable step (SelectNewLogFile).
  if (LogFileIsOpen())
    if (OSErr refused = NewLogRefusedInTransaction()) {
      FinishLogFileChange(refused);
      return;
    }
  FSRef file;
  OSErr err = noErr;
  if (name.empty()) {
    bool existing = false;
    if (!ChooseLogFileDialog(&file, &existing)) err = kLogChoiceCancelled;
  } else {
    err = AdminFileOfPath(name, &file);
  }
  if (err == noErr) err = SelectNewLogFile(kLogLocationFromPath, &file);
  FinishLogFileChange(err);
}

void Command361(CommandArgs*, const CommandConstants&) {
  SetOK(0);
  FSRef file;
  if (!EditDataSegmentsDialog(&file)) return;
  // The segment comes with its own table block: the old one is freed once
  // the new one is written.
  if (const OSErr err = AddDataSegmentFile(file, 0); err != noErr) {
    platform::gProcessGlobals.lastFileError = err;
    return;
  }
  // The next pass of the flush process writes the new table to disk.
  CacheFlushTimingRecord& timing = FlushState().timing;
  timing.lastFlushTick -=
      UInt32(std::max<SInt32>(timing.intervalMinutes, 0)) * 3600 + kSegmentFlushExtraTicks;
  if (auto wake = FlushHooks().wakeFlushProcess) wake();
  SetOK(1);
}

void Command291(CommandArgs* args, const CommandConstants&) {
  SInt16 mode = -1;
  if (args->count >= 1)
    mode = SInt16(std::clamp<SInt32>(ParamLong(args, 1), 0, std::numeric_limits<SInt16>::max()));
  const auto request = AdminHooks().requestServerQuit;
  if (request == nullptr || !request(mode)) return;
  // The server window process takes it from here.
  shell::YieldProcess();
}

void Command903(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  if (!CurrentUserIsDesigner() && !CurrentUserIsAdmin()) {
    // The alert has only its OK button: whatever the answer, nothing opens.
    Str255 message;
    GetIndString(message, kPropertiesRefusedList, kPropertiesRefusedItem);
    platform::Question alert;
    alert.kind = platform::QuestionKind::kAlert;
    alert.source = "OPEN DATABASE PROPERTIES";
    alert.texts = {std::string(reinterpret_cast<const char*>(message + 1), message[0])};
    (void)platform::Ask(alert);
    return;
  }
  Str255 name;
  ParamText(args, 1, name);
  SetOK(ShowDatabasePropertiesDialog(FindPropertiesPageByName(name), false) ? 1 : 0);
}

// The spelling language: OK 1 when the dictionaries of the code were opened.
void Command904(CommandArgs* args, const CommandConstants&) {
  const auto set = AdminHooks().setSpellLanguage;
  SetOK(set && set(ParamLong(args, 1)) ? 1 : 0);
}

// The id the loaded module of that name gives the resource, else the id.
void Command699(CommandArgs* args, const CommandConstants&) {
  Str255 module;
  Str255 typeText;
  ParamText(args, 1, module);
  ParamText(args, 2, typeText);
  // The type is the text's first four characters, spaces filling a shorter
  // one.
  UInt8 chars[4] = {' ', ' ', ' ', ' '};
  std::memcpy(chars, typeText + 1, std::min<size_t>(typeText[0], 4));
  const ResType type = platform::ReadBE32(chars);
  const SInt16 id = SInt16(ParamLong(args, 3));
  const WebCommandServices& services = WebServices();
  const SInt16 mapped =
      services.mapResourceId != nullptr
          ? services.mapResourceId(
                std::string(reinterpret_cast<const char*>(module + 1), module[0]), type, id)
          : id;
  SetNumber(args, mapped);
}

void Command870(CommandArgs* args, const CommandConstants&) {
  const FormObjectArgument argument = ReadObjectArgument(args);
  const SInt32 element = argument.next <= args->count ? ParamLong(args, argument.next) : -1;
  const auto store = AdminHooks().setPendingFocusElement;
  if (store == nullptr || args->frame == nullptr || args->frame->formContext == nullptr) return;
  auto* reference =
      new VFormObjectRef(argument.reference, argument.pattern, args->frame->tableNumber);
  store(args->frame->formContext, reference, element);
  reference->Release();
}

void Command906(CommandArgs* args, const CommandConstants&) {
  const FormObjectArgument argument = ReadObjectArgument(args);
  // The asterisk alone: the first selected row, shown at the top; a row,
  // then the asterisk: shown at the top.
  SInt32 row = -1;
  bool always = false;
  const CommandParam* given = ArgumentParam(*args, argument.next);
  if (given != nullptr && given->kind == kParamOperator) {
    always = true;
  } else if (argument.next <= args->count) {
    row = ParamLong(args, argument.next);
    const CommandParam* star = ArgumentParam(*args, SInt16(argument.next + 1));
    always = star != nullptr && star->kind == kParamOperator;
  }
  const auto scroll = AdminHooks().scrollListsToRow;
  if (scroll == nullptr || args->frame == nullptr || args->frame->formContext == nullptr) return;
  auto* reference =
      new VFormObjectRef(argument.reference, argument.pattern, args->frame->tableNumber);
  scroll(args->frame->formContext, *reference, row, always);
  reference->Release();
}

void RegisterAdminCommands() {
  RegisterCommandRoutine(344, Command344);
  RegisterCommandRoutine(345, Command345);
  RegisterCommandRoutine(361, Command361);
  RegisterCommandRoutine(291, Command291);
  RegisterCommandRoutine(903, Command903);
  RegisterCommandRoutine(904, Command904);
  RegisterCommandRoutine(699, Command699);
  RegisterCommandRoutine(870, Command870);
  RegisterCommandRoutine(906, Command906);
}

}  // namespace language::commands
