/*
 * Registers plug-ins and turns the texts that declare their commands into language routines.
 * RegisterPlugin comes first: it appends an entry and the language's record and notes the current
 * routine count. RegisterPluginCommands then walks a names list and hands each text to
 * RegisterPluginCommand, which parses it and appends one routine. BuildPluginThemes has to follow,
 * because it skips routine numbers that are not yet in the table or belong to another plug-in. All
 * of them work on shared tables, which ClearPluginTables empties together.
 */
#include "plugins/loading/PluginTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "language/core/PluginRoutines.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/Script.h"

namespace plugins {

namespace {

constexpr SInt16 kCommandAlerts = 162;
constexpr SInt16 kTooManyParameters = 1;
constexpr SInt16 kUnknownParameterLetter = 2;
constexpr SInt16 kUnknownResultLetter = 3;

constexpr size_t kPlainNameLength = 30;      // a name that declares nothing
constexpr size_t kDeclaringNameLength = 29;  // a name followed by "(" or ":"

// A letter can mean different kinds on the two sides: 'B' is 20 as a parameter but 1 as a result.
struct TypeLetter {
  char letter;
  SInt8 parameter;
  SInt8 result;  // 0: not a result type
};
constexpr TypeLetter kTypeLetters[] = {
    {'8', 14, 14}, {'B', 20, 1},  {'D', 6, 6},   {'H', 17, 17}, {'I', 1, 1},
    {'L', 2, 2},   {'N', 13, 13}, {'O', 16, 16}, {'P', 9, 9},   {'R', 18, 13},
    {'S', 4, 4},   {'T', 5, 5},   {'X', 19, 0},  {'Y', 15, 0},  {'Z', 11, 0},
};

// Case is ignored, so "&l" equals "&L". The unsigned byte matters, since std::toupper must not be
// given the negative value a plain char above 127 could have.
const TypeLetter* FindTypeLetter(UInt8 letter) {
  const char upper = char(std::toupper(letter));
  for (const TypeLetter& t : kTypeLetters)
    if (t.letter == upper) return &t;
  return nullptr;
}

// The first `limit` bytes of text, one less when that would split a
// double-byte character.
size_t CutName(const UInt8* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t cut = limit;
  // Offset cut - 1 is the last byte kept. With limit 30 and a pair at offsets 29 and 30, the first
  // half is dropped too and 29 bytes remain.
  if (CharacterByteType(text, SInt16(cut - 1), smSystemScript) == smFirstByte) --cut;
  return cut;
}

std::string AsText(ConstStr255Param name) {
  return name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

}  // namespace

PluginTableState& PluginTable() {
  static PluginTableState state;
  return state;
}

SInt16 CountPlugins() { return SInt16(PluginTable().entries.size()); }

// The pointer goes into the vector, so a later RegisterPlugin can invalidate it; keep the number
// and look the entry up again.
PluginEntry* PluginAt(SInt16 number) {
  auto& entries = PluginTable().entries;
  if (number < 1 || size_t(number) > entries.size()) return nullptr;
  return &entries[size_t(number) - 1];
}

SInt16 RegisterPlugin(const PluginRegistration& r) {
  auto& entries = PluginTable().entries;
  // Numbers are SInt16, so the table stops at 32767 entries. The 0 answered then is no valid
  // number, and PluginAt gives nil for it.
  if (entries.size() >= size_t(0x7FFF)) return 0;
  PluginEntry entry;
  if (r.name) {
    entry.name[0] = std::min<UInt8>(r.name[0], 31);
    std::memcpy(entry.name + 1, r.name + 1, entry.name[0]);
  }
  entry.fileSpec = r.fileSpec;
  entry.resourceFile = r.resourceFile;
  entry.pluginId = r.pluginId;
  entry.namesListId = r.namesListId;
  entry.loadKind = r.loadKind;
  entry.connection = r.connection;
  entry.entry = r.entry;
  entry.entryKind = r.entryKind;
  entry.hostEntryFlag = r.hostEntryFlag;
  entry.glueKind = r.glueKind;
  language::PluginRoutineState& tables = language::PluginRoutineTables();
  // With 10 routines present this is 10, and the plug-in's first command becomes routine 11,
  // provided its commands are registered before those of another plug-in.
  entry.firstRoutine = SInt16(tables.routines.size());
  language::PluginRecord record;
  record.id = r.pluginId;
  record.routineOffset = entry.firstRoutine;
  record.variant = r.resourceFile;
  // Both vectors grow in the same call, which keeps an entry and its language record at the same
  // index.
  entries.push_back(std::move(entry));
  tables.plugins.push_back(record);
  return SInt16(entries.size());
}

void PluginAlert(SInt16 listId, SInt16 item, ConstStr255Param name) {
  Str255 text;
  GetIndString(text, listId, item);
  platform::Question question;
  question.kind = platform::QuestionKind::kAlert;
  question.source = "plug-in loading";
  // The message goes first and the name second; a nil name still adds an empty second text.
  question.texts.push_back(AsText(text));
  question.texts.push_back(AsText(name));
  question.defaultItem = 1;
  (void)platform::Ask(question);
}

void RegisterPluginCommand(SInt16 namesListId, SInt16 plugin, SInt16 commandNumber,
                           ConstStr255Param text) {
  (void)namesListId;  // the owner's, which the routine reaches through its plug-in
  language::PluginRoutineState& tables = language::PluginRoutineTables();
  if (tables.routines.size() >= size_t(0x7FFF)) return;
  language::PluginRoutine routine;
  routine.key = commandNumber;
  routine.plugin = plugin;
  const UInt8* bytes = text + 1;
  const size_t length = text[0];
  const UInt8* open = static_cast<const UInt8*>(std::memchr(bytes, '(', length));
  const size_t openAt = open ? size_t(open - bytes) : length;
  // The search for ":" starts at "(" when there is one, so a colon inside the name does not end
  // it. A missing mark is placed at length. "Sum(&L;&L):L" gives openAt 3, colonAt 10 and the
  // result letter at 11.
  const size_t colonFrom = open ? openAt : 0;
  const UInt8* colon =
      static_cast<const UInt8*>(std::memchr(bytes + colonFrom, ':', length - colonFrom));
  const size_t colonAt = colon ? size_t(colon - bytes) : length;
  const size_t nameEnd = std::min(openAt, colonAt);
  const size_t limit = nameEnd < length ? kDeclaringNameLength : kPlainNameLength;
  const size_t nameLength = CutName(bytes, nameEnd, limit);
  routine.name[0] = UInt8(nameLength);
  std::memcpy(routine.name + 1, bytes, nameLength);
  if (length > 0 && bytes[0] == '%') routine.areaFlag = 1;
  if (length > 0 && bytes[0] == '_') routine.areaFlag = routine.hiddenFlag = 1;

  bool tooMany = false;
  // Only "&" and the byte after it count; separators are skipped unchecked. The bound keeps the
  // letter before the colon, and without "(" the loop does not run.
  for (size_t i = openAt; i + 1 < colonAt; ++i) {
    if (bytes[i] != '&') continue;
    const TypeLetter* letter = FindTypeLetter(bytes[++i]);
    if (!letter) {
      // An unknown letter adds no kind, so later parameters move up: "(&Q;&L)" leaves one
      // parameter, of kind 2.
      PluginAlert(kCommandAlerts, kUnknownParameterLetter, routine.name);
      continue;
    }
    if (routine.parameterKinds.size() >= size_t(kMaxPluginParameters)) {
      // The flag limits this to one alert per command, however many parameters are over the limit.
      if (!tooMany) PluginAlert(kCommandAlerts, kTooManyParameters, routine.name);
      tooMany = true;
      continue;
    }
    routine.parameterKinds.push_back(letter->parameter);
    // A command with parameters is no area, whatever its first character: "_X(&L)" stays hidden
    // but ends with areaFlag 0.
    routine.areaFlag = 0;
  }
  // False without a colon and also when the colon is the last byte; neither case raises an alert.
  if (colonAt + 1 < length) {
    const TypeLetter* letter = FindTypeLetter(bytes[colonAt + 1]);
    if (letter && letter->result != 0)
      routine.resultKind = letter->result;
    else
      PluginAlert(kCommandAlerts, kUnknownResultLetter, routine.name);
  }
  tables.routines.push_back(std::move(routine));
  language::DisposePluginRoutineIndex();
}

bool RegisterPluginCommands(SInt16 plugin, SInt16 listId) {
  Handle list = Get1Resource('STR#', listId);
  if (!list) return false;
  const Size size = GetHandleSize(list);
  const SInt32 count = size >= 2 ? platform::ReadBE16(reinterpret_cast<const UInt8*>(*list)) : 0;
  // Each string is read where the list's bytes hold it: a count past them
  // ends the list there.
  Size at = 2;
  for (SInt32 i = 1; i <= count; ++i) {
    // The first test guards the read of the length byte, the second the string itself. In a list
    // of 10 bytes, a string at 6 may have length 3 but not 4.
    if (at >= size || at + 1 + Size(UInt8((*list)[at])) > size) {
      platform::Logf(platform::LogLevel::kWarning,
                     "plug-in command list %d is damaged: %d of its %d names are read", int(listId),
                     int(i - 1), int(count));
      break;
    }
    Str255 text;
    // The text is copied out and the handle dereferenced afresh on each pass, so no pointer into
    // the relocatable block is held across the call.
    std::memcpy(text, *list + at, size_t(UInt8((*list)[at])) + 1);
    at += 1 + UInt8((*list)[at]);
    RegisterPluginCommand(PluginAt(plugin) ? PluginAt(plugin)->namesListId : listId, plugin,
                          SInt16(i), text);
  }
  return true;
}

void BuildPluginThemes(SInt16 plugin, SInt16 firstRoutine) {
  PluginEntry* entry = PluginAt(plugin);
  if (!entry) return;
  Handle names = Get1Resource('THM#', entry->pluginId);
  Handle fonts = Get1Resource('FON#', entry->pluginId);
  if (!names || !fonts) return;
  const Size namesSize = GetHandleSize(names);
  SInt32 count = namesSize >= 2 ? SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*names))) : 0;
  // The count is kept to the theme names the list holds.
  Size at = 2;
  SInt32 present = 0;
  while (present < count && at < namesSize && at + 1 + UInt8((*names)[at]) <= namesSize) {
    at += 1 + UInt8((*names)[at]);
    ++present;
  }
  if (present < count)
    platform::Logf(platform::LogLevel::kWarning,
                   "the theme list of plug-in %d is damaged: %d of its %d themes are kept",
                   int(entry->pluginId), int(present), int(count));
  // A stored count of 0x8000 or more reads as negative; present is at least 0, so the size given
  // to assign is valid.
  count = present;
  entry->themes.assign(size_t(count), {});
  const Size bytes = GetHandleSize(fonts);
  const auto& routines = language::PluginRoutineTables().routines;
  for (Size i = 0; i < bytes; ++i) {
    const UInt8 theme = UInt8((*fonts)[i]);
    // Byte i belongs to command i + 1. With firstRoutine 10, two themes and bytes 2, 0, 1, routine
    // 11 joins theme 2, 12 joins none and 13 joins theme 1.
    const SInt32 routine = SInt32(firstRoutine) + SInt32(i) + 1;
    if (theme == 0 || theme > count || routine > SInt32(routines.size())) continue;
    if (routines[size_t(routine - 1)].plugin != plugin) continue;
    entry->themes[theme - 1].push_back(SInt16(routine));
  }
}

void ClearPluginTables() {
  // This also resets lastResourceFile and freeProcedure. The entries hold plain pointers, so what
  // connection and data refer to is not released here.
  PluginTable() = PluginTableState{};
  language::DisposePluginRoutineIndex();
  language::PluginRoutineState& tables = language::PluginRoutineTables();
  tables.routines.clear();
  tables.plugins.clear();
}

}  // namespace plugins
