// Test support: structures of the previous generation, written byte by byte
// from their old layouts, since no such file exists any more. Builders of
// each old resource ('PRQ7' 0, 'FIQ7', 'TFQ7', 'TPQ7' 0, 'WNQ7' 0, 'MENQ',
// 'CCQ7' with older lines and tokens, 'PAQ7' older streams, 'FON#'), a
// sound structure holding one of each, and the image of the whole
// pseudo-resource file in either situation: the older file kind ('DDUU',
// 16-byte type entries, the old 'PRQ7' 0 record) or a current file whose
// 'PRQ7' 0 says format 9. Beside them, the current layouts a converted
// structure must hold, written from the layouts rather than by the
// converters.
//
// Numbers are big-endian, as stored. Old names are length-prefixed in 16
// bytes (at most 15 characters), current ones in 32.
#pragma once

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"

namespace olderstructure {

using Bytes = std::vector<UInt8>;
using ResourceKey = std::pair<ResType, SInt16>;
using ResourceSet = std::map<ResourceKey, Bytes>;

inline void Put16(Bytes& b, size_t at, SInt32 v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  platform::WriteBE16(&b[at], UInt16(v));
}
// A length-prefixed name in a field of `room` bytes (cut to room - 1).
inline void PutName(Bytes& b, size_t at, const std::string& name, size_t room) {
  if (b.size() < at + room) b.resize(at + room, 0);
  const size_t n = std::min(name.size(), room - 1);
  b[at] = UInt8(n);
  std::copy_n(name.begin(), n, b.begin() + SInt64(at) + 1);
}

// 'PRQ7' 0 of the older file kind: the table count at 0, options 1 and 2
// at 2 and 3, the 'FIQ7' id of table t at 12 + 2t, the signature 4444 at
// 214; `size` bytes (at least 1,066 for a sound one). `count` overrides
// the table count when given.
inline Bytes OldPrefsRecord(const std::vector<SInt16>& tableIds, size_t size = 1066,
                            std::optional<SInt16> count = std::nullopt) {
  Bytes b(std::max<size_t>(size, 216), 0);
  Put16(b, 0, count ? *count : SInt16(tableIds.size()));
  b[2] = 0x01;
  b[3] = 0x02;
  for (size_t t = 0; t < tableIds.size(); ++t) Put16(b, 12 + 2 * (t + 1), tableIds[t]);
  Put16(b, 214, 4444);
  b.resize(size);
  return b;
}
// The whole old record of 1,366 bytes, with a value of its own in the
// bytes a conversion carries over: 5 and 11, the word at 246, and per table
// t its delete group word (none) at 256 + 8(t - 1) + 6 and the word
// 1064 + 2t.
inline Bytes FullOldPrefsRecord(const std::vector<SInt16>& tableIds) {
  Bytes b = OldPrefsRecord(tableIds, 1366);
  b[5] = 0x05;
  b[11] = 0x0B;
  Put16(b, 246, 0x0246);
  for (size_t t = 1; t <= tableIds.size(); ++t) {
    Put16(b, 256 + 8 * (t - 1) + 6, -1);
    Put16(b, 1064 + 2 * t, SInt16(t * 3));
  }
  return b;
}

// 'PRQ7' 0 of a current file: 78 + 14n bytes, the format at 4, the
// signature at 10, table t's 'FIQ7' id at 64 + 14t.
inline Bytes CurrentPrefsRecord(const std::vector<SInt16>& tableIds, UInt8 format) {
  Bytes b(78 + 14 * tableIds.size(), 0);
  Put16(b, 0, SInt16(tableIds.size()));
  b[4] = format;
  Put16(b, 10, 4444);
  for (size_t t = 0; t < tableIds.size(); ++t) Put16(b, 64 + 14 * (t + 1), tableIds[t]);
  return b;
}
inline Bytes FormatNinePrefsRecord(const std::vector<SInt16>& tableIds) {
  return CurrentPrefsRecord(tableIds, 9);
}
// What the conversion makes of FullOldPrefsRecord(tableIds): format 15,
// option 3 gains 0x20, the carried bytes in their current places, and the
// options every converted structure gets.
inline Bytes ConvertedPrefs(const std::vector<SInt16>& tableIds) {
  Bytes b = CurrentPrefsRecord(tableIds, 15);
  b[2] = 0x01;
  b[3] = 0x22;
  b[5] = 0x05;
  b[7] = 0x0B;
  Put16(b, 42, 0x0246);
  for (size_t t = 1; t <= tableIds.size(); ++t) {
    const size_t e = 64 + 14 * t;
    Put16(b, e + 8, -1);
    Put16(b, e + 10, SInt16(t * 3));
  }
  // The options of every converted structure.
  Put16(b, 68, 8080);
  b[73] = 1;
  b[9] = 1;
  return b;
}

struct OldField {
  std::string name;
  UInt8 type = 0;
  SInt16 alphaLength = 0;
  SInt16 subtableId = 0;  // type 7: the subtable's 'FIQ7' id
};
struct OldTable {
  SInt16 id = 0;          // its 'FIQ7', where the test lists tables
  std::string name = {};  // its name in 'WNQ7' 0, the same
  std::vector<OldField> fields = {};
  SInt16 triggerId = 0;
  SInt16 formListId = 0;
  Rect box{40, 100, 120, 300};  // top, left, bottom, right
};
inline std::vector<SInt16> TableIds(const std::vector<OldTable>& tables) {
  std::vector<SInt16> ids;
  for (const OldTable& t : tables) ids.push_back(t.id);
  return ids;
}
inline std::vector<std::string> TableNames(const std::vector<OldTable>& tables) {
  std::vector<std::string> names;
  for (const OldTable& t : tables) names.push_back(t.name);
  return names;
}

// Where a layout of 'FIQ7' keeps what the builders write: after the
// header (the field count at 0, the trigger and form list ids at 2 and 4,
// the box at 14), one record a field with its name, its type right after
// the name, its alpha length, its index number and its subtable's id.
struct TableLayout {
  size_t header, field, nameRoom, alphaAt, indexAt, subtableAt;
  bool spareField;  // a last, empty field record
};
inline constexpr TableLayout kOldTableLayout{24, 46, 16, 18, 26, 30, true};
inline constexpr TableLayout kCurrentTableLayout{30, 66, 32, 34, 44, 48, false};

// That table in a layout, with the box given; no field has an index
// (index number -1).
inline Bytes TableStructureImage(const OldTable& t, const TableLayout& layout, const Rect& box) {
  const size_t records = t.fields.size() + (layout.spareField ? 1 : 0);
  Bytes b(layout.header + layout.field * records, 0);
  Put16(b, 0, SInt16(t.fields.size()));
  Put16(b, 2, t.triggerId);
  Put16(b, 4, t.formListId);
  Put16(b, 14, box.top);
  Put16(b, 16, box.left);
  Put16(b, 18, box.bottom);
  Put16(b, 20, box.right);
  for (size_t f = 0; f < t.fields.size(); ++f) {
    const size_t at = layout.header + layout.field * f;
    const OldField& field = t.fields[f];
    PutName(b, at, field.name, layout.nameRoom);
    b[at + layout.nameRoom] = field.type;
    Put16(b, at + layout.alphaAt, field.alphaLength);
    Put16(b, at + layout.indexAt, -1);
    if (field.type == 7) Put16(b, at + layout.subtableAt, field.subtableId);
  }
  return b;
}
// 'FIQ7' as stored by the previous generation: 70 + 46n bytes.
inline Bytes OldTableStructure(const OldTable& t) {
  return TableStructureImage(t, kOldTableLayout, t.box);
}
// The current 'FIQ7' of that table: 30 + 66n bytes. Boxes were drawn with
// narrower type: the left edge widens by half and the box keeps its width.
inline Bytes ConvertedTableStructure(const OldTable& t) {
  const SInt16 left = SInt16(t.box.left * 3 / 2);
  const Rect box{t.box.top, left, t.box.bottom, SInt16(left + t.box.right - t.box.left)};
  return TableStructureImage(t, kCurrentTableLayout, box);
}

// 'WNQ7' 0: 16 bytes a table; 32 in the current form.
inline Bytes OldTableNames(const std::vector<std::string>& names) {
  Bytes b(16 * names.size(), 0);
  for (size_t t = 0; t < names.size(); ++t) PutName(b, 16 * t, names[t], 16);
  return b;
}
inline Bytes ConvertedTableNames(const std::vector<std::string>& names) {
  Bytes b(32 * names.size(), 0);
  for (size_t t = 0; t < names.size(); ++t) PutName(b, 32 * t, names[t], 32);
  return b;
}

struct OldFormEntry {
  std::string name;
  SInt16 formId = 0;
};
// 'TFQ7': int16 count, two int16 default-form positions, 254-byte entries
// (the name in 16 bytes, the form id at 16). `count` overrides the count.
inline Bytes OldFormList(const std::vector<OldFormEntry>& entries,
                         std::optional<SInt16> count = std::nullopt,
                         std::array<SInt16, 2> defaults = {0, 0}) {
  Bytes b(6 + 254 * entries.size(), 0);
  Put16(b, 0, count ? *count : SInt16(entries.size()));
  Put16(b, 2, defaults[0]);
  Put16(b, 4, defaults[1]);
  for (size_t e = 0; e < entries.size(); ++e) {
    PutName(b, 6 + 254 * e, entries[e].name, 16);
    Put16(b, 6 + 254 * e + 16, entries[e].formId);
  }
  return b;
}
// The current 'TFQ7': the same head, 270-byte entries (the name in 32
// bytes, the form id at 32).
inline Bytes ConvertedFormList(const std::vector<OldFormEntry>& entries,
                               std::array<SInt16, 2> defaults = {0, 0}) {
  Bytes b(6 + 270 * entries.size(), 0);
  Put16(b, 0, SInt16(entries.size()));
  Put16(b, 2, defaults[0]);
  Put16(b, 4, defaults[1]);
  for (size_t e = 0; e < entries.size(); ++e) {
    PutName(b, 6 + 270 * e, entries[e].name, 32);
    Put16(b, 6 + 270 * e + 32, entries[e].formId);
  }
  return b;
}

struct OldProjectMethod {
  std::string name;
  SInt16 methodId = 0;
};
// 'TPQ7' 0 with `entry` bytes a method: its name in `nameRoom` bytes, its
// 'CCQ7' id right after the name, four words from `wordsAt`, the first of
// them 1.
inline Bytes ProjectMethodsImage(const std::vector<OldProjectMethod>& methods, size_t entry,
                                 size_t nameRoom, size_t wordsAt) {
  Bytes b(entry * methods.size(), 0);
  for (size_t m = 0; m < methods.size(); ++m) {
    PutName(b, entry * m, methods[m].name, nameRoom);
    Put16(b, entry * m + nameRoom, methods[m].methodId);
    Put16(b, entry * m + wordsAt, 1);
  }
  return b;
}
// As the previous generation stored it: 28 bytes a method, the name in 16
// bytes, the words from 20.
inline Bytes OldProjectMethods(const std::vector<OldProjectMethod>& methods) {
  return ProjectMethodsImage(methods, 28, 16, 20);
}
// The current form: 44 bytes a method, the name in 32 bytes, the words
// from 36.
inline Bytes ConvertedProjectMethods(const std::vector<OldProjectMethod>& methods) {
  return ProjectMethodsImage(methods, 44, 32, 36);
}

// 'MENQ': int16 item count, the title at 2 (16 bytes), a 24-byte header,
// then 70-byte items (a text in 32 bytes at 0, a second one at 32).
inline Bytes OldMenu(const std::string& title, const std::vector<std::string>& items,
                     std::optional<SInt16> count = std::nullopt) {
  Bytes b(24 + 70 * items.size(), 0);
  Put16(b, 0, count ? *count : SInt16(items.size()));
  PutName(b, 2, title, 16);
  for (size_t i = 0; i < items.size(); ++i) PutName(b, 24 + 70 * i, items[i], 32);
  return b;
}
// The current 'MENQ': the same header, 86-byte items.
inline Bytes ConvertedMenu(const std::string& title, const std::vector<std::string>& items) {
  Bytes b(24 + 86 * items.size(), 0);
  Put16(b, 0, SInt16(items.size()));
  PutName(b, 2, title, 16);
  for (size_t i = 0; i < items.size(); ++i) PutName(b, 24 + 86 * i, items[i], 32);
  return b;
}

// Tokens of the older line form. A variable name (kinds 9, 26, 35) takes 8
// bytes up to 5 characters and 14 beyond; kinds 11 and 22 take 18; the
// name's length byte is at 2, as in current tokens.
inline Bytes OldNameToken(UInt8 kind, const std::string& name) {
  const size_t size = kind == 11 || kind == 22 ? 18 : name.size() <= 5 ? 8 : 14;
  Bytes b(size, 0);
  b[0] = kind;
  PutName(b, 2, name, size - 2);
  return b;
}
inline Bytes CommandToken(SInt16 command) {
  Bytes b{1, 0};
  Put16(b, 2, command);
  return b;
}
inline Bytes EndOfLineToken() { return {8, 0}; }
// An older line: its 16-byte header (word 1 the token-stream length, the
// line kind byte at 6), the tokens, 4 spare bytes.
inline Bytes OlderLine(const std::vector<Bytes>& tokens, UInt8 lineKind = 0) {
  Bytes stream;
  for (const Bytes& t : tokens) stream.insert(stream.end(), t.begin(), t.end());
  Bytes b(16, 0);
  Put16(b, 2, SInt16(stream.size()));
  b[6] = lineKind;
  b.insert(b.end(), stream.begin(), stream.end());
  b.resize(b.size() + 4, 0);
  return b;
}
// 'CCQ7': an 8-byte header, the line count, then each line's int16 length
// and bytes. `count` overrides the line count (negative: a text method).
inline Bytes OldMethod(const std::vector<Bytes>& lines,
                       std::optional<SInt16> count = std::nullopt) {
  Bytes b(10, 0);
  Put16(b, 8, count ? *count : SInt16(lines.size()));
  for (const Bytes& line : lines) {
    const size_t at = b.size();
    Put16(b, at, SInt16(line.size()));
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

struct OldUser {
  std::string name;
  std::string password;  // typed; stored scrambled with the password key
};
struct OldGroup {
  std::string name;
  SInt16 owner = 1;
  std::vector<SInt16> members;
};
// The older users stream, not scrambled: int16 users, int16 groups, 96-byte
// users, then per group its int16 member count and the 36 + 2n-byte record.
inline Bytes OlderUsersStream(const std::vector<OldUser>& users,
                              const std::vector<OldGroup>& groups = {}) {
  Bytes b;
  Put16(b, 0, SInt16(users.size()));
  Put16(b, 2, SInt16(groups.size()));
  for (const OldUser& u : users) {
    Bytes r(kOldUserRecordSize, 0);
    PutName(r, kUserNameOffset, u.name, 32);
    Str255 typed = {UInt8(std::min<size_t>(u.password.size(), 255))};
    std::copy_n(u.password.begin(), typed[0], typed + 1);
    Str255 stored = {0};
    ScramblePassword(stored, typed);
    std::copy_n(stored, std::min<size_t>(stored[0], kUserPasswordMax) + 1,
                r.begin() + kUserPasswordOffset);
    r[kUserPasswordOffset] = UInt8(std::min<size_t>(stored[0], kUserPasswordMax));
    for (size_t w = 0; w < 8; ++w) Put16(r, kOldUserTailOffset + 2 * w, -1);
    b.insert(b.end(), r.begin(), r.end());
  }
  for (const OldGroup& g : groups) {
    const size_t at = b.size();
    Put16(b, at, SInt16(g.members.size()));
    Bytes r(kGroupRecordHeadSize + 2 * g.members.size(), 0);
    PutName(r, kGroupNameOffset, g.name, 32);
    Put16(r, kGroupCountOffset, SInt16(g.members.size()));
    Put16(r, kGroupOwnerOffset, g.owner);
    for (size_t m = 0; m < g.members.size(); ++m)
      Put16(r, kGroupMembersOffset + 2 * m, g.members[m]);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}
// A users stream as stored under a scramble key (the scramble is its own
// inverse).
inline Bytes ScrambledWith(Bytes b, const UInt8* key) {
  ScrambleBytes(b.data(), SInt32(b.size()), key);
  return b;
}
// The stored form of a 'PAQ7' of the previous generation.
inline Bytes ScrambledWithOlderKey(Bytes b) {
  return ScrambledWith(std::move(b), OlderUsersResourceScrambleKey());
}

struct FontEntry {
  SInt16 number = 0;
  std::string name;
};
// 'FON#': int16 count, then per font an int16 number and its name, each
// record (name length div 2) x 2 + 4 bytes.
inline Bytes FontList(const std::vector<FontEntry>& fonts) {
  Bytes b;
  Put16(b, 0, SInt16(fonts.size()));
  for (const FontEntry& f : fonts) {
    Bytes r((f.name.size() / 2) * 2 + 4, 0);
    Put16(r, 0, f.number);
    r[2] = UInt8(f.name.size());
    std::copy(f.name.begin(), f.name.end(), r.begin() + 3);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// Which file an image is: the older kind keeps the old 'PRQ7' 0 record; a
// structure of format 9 is a regular file.
enum class Situation { kOlderKind, kFormatNine };

// The whole pseudo-resource file holding these resources.
inline Bytes FileImage(const ResourceSet& resources, Situation situation) {
  std::vector<pseudorestest::ImgType> types;
  for (const auto& [key, bytes] : resources) {
    if (types.empty() || types.back().type != key.first) types.push_back({key.first, {}});
    pseudorestest::ImgEntry entry;
    entry.id = key.second;
    entry.data = bytes;
    types.back().entries.push_back(entry);
  }
  pseudorestest::ImgOptions options;
  if (situation == Situation::kOlderKind) {
    options.tag = pseudores::kTagFirst;
    options.entrySize = pseudores::kOldEntrySize;
  }
  return pseudorestest::BuildImage(types, options);
}
inline void WriteFile(const std::string& posixPath, const Bytes& bytes) {
  std::ofstream(posixPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The resources of a structure, by type and id, and the file they make.
struct OlderStructure {
  Situation situation = Situation::kOlderKind;
  ResourceSet resources;

  void Set(ResType type, SInt16 id, Bytes bytes) { resources[{type, id}] = std::move(bytes); }
  void Remove(ResType type, SInt16 id) { resources.erase({type, id}); }
  Bytes& At(ResType type, SInt16 id) { return resources.at({type, id}); }

  // Ids of the sound structure.
  static constexpr SInt16 kCustomers = 101, kInvoices = 102, kLines = 103;
  static constexpr SInt16 kCustomerForms = 201, kInvoiceForms = 202;
  static constexpr SInt16 kInputForm = 301, kOutputForm = 302;
  static constexpr SInt16 kStartupMethod = 401, kReportMethod = 402;
  static constexpr SInt16 kFileMenu = 128, kChoiceList = 1;

  // Two tables, [Customers] and [Invoices], the second with the subtable
  // field Lines; a form list each with one form (Input with its font list
  // and its form method, Output); the project methods Startup and Report;
  // one menu, one choice list; the users Designer and Administrator (whose
  // password is "secret") with the group Staff in 'PAQ7' 0 and an empty
  // stream in 'PAQ7' 1, both scrambled with the older key.
  static OlderStructure Sound(Situation situation) {
    OlderStructure s;
    s.situation = situation;
    const std::vector<SInt16> tables = {kCustomers, kInvoices};
    s.Set('PRQ7', 0,
          situation == Situation::kOlderKind ? OldPrefsRecord(tables)
                                             : FormatNinePrefsRecord(tables));
    s.Set('WNQ7', 0, OldTableNames({"Customers", "Invoices"}));
    s.Set(
        'FIQ7', kCustomers,
        OldTableStructure({.fields = {{"ID", 9}, {"Name", 0, 20}}, .formListId = kCustomerForms}));
    s.Set('FIQ7', kInvoices,
          OldTableStructure(
              {.fields = {{"Number", 9}, {"Lines", 7, 0, kLines}}, .formListId = kInvoiceForms}));
    s.Set('FIQ7', kLines, OldTableStructure({.fields = {{"Item", 0, 30}, {"Qty", 8}}}));
    s.Set('TFQ7', kCustomerForms, OldFormList({{"Input", kInputForm}}));
    s.Set('TFQ7', kInvoiceForms, OldFormList({{"Output", kOutputForm}}));
    s.Set('FOQ7', kInputForm, Bytes(40, 0));
    s.Set('FOQ7', kOutputForm, Bytes(40, 0));
    s.Set('FON#', kInputForm, FontList({{3, "Geneva"}, {22, "Courier"}}));
    s.Set('TPQ7', 0, OldProjectMethods({{"Startup", kStartupMethod}, {"Report", kReportMethod}}));
    const Bytes line = OlderLine({OldNameToken(26, "vTotal"), CommandToken(41), EndOfLineToken()});
    s.Set('CCQ7', kStartupMethod, OldMethod({line}));
    s.Set('CCQ7', kReportMethod, OldMethod({line, line}));
    s.Set('CCQ7', kInputForm, OldMethod({line}));
    s.Set('MENQ', kFileMenu, OldMenu("File", {"New", "Quit"}));
    s.Set('ENQ7', kChoiceList, Bytes(12, 0));
    s.Set('PAQ7', 0,
          ScrambledWithOlderKey(OlderUsersStream({{"Designer", ""}, {"Administrator", "secret"}},
                                                 {{"Staff", 1, {2}}})));
    s.Set('PAQ7', 1, ScrambledWithOlderKey(OlderUsersStream({}, {})));
    return s;
  }

  Bytes Image() const { return FileImage(resources, situation); }
};

// Every resource of the current pseudo-resource file but its name list.
inline ResourceSet ResourcesOfCurrentFile() {
  ResourceSet out;
  CPseudoResFile* file = FindPseudoResFile(CurPseudoResFile());
  if (file == nullptr) return out;
  for (ResType type : file->GetTypes()) {
    if (type == pseudores::kNameListType) continue;
    for (SInt16 id : file->GetResourceIds(type)) {
      Handle h = file->GetResource(type, id, true);
      out[{type, id}] = h ? Bytes(*h, *h + GetHandleSize(h)) : Bytes{};
    }
  }
  return out;
}

inline std::string DescribeResource(const ResourceKey& key) {
  const ResType t = key.first;
  return std::string{char(t >> 24), char(t >> 16), char(t >> 8), char(t)} + " " +
         std::to_string(key.second);
}

}  // namespace olderstructure
