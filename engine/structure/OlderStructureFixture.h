// Test support: structures of the previous generation, built from their old
// layouts, since no such file exists any more. Builders of each old resource
// ('PRQ7' 0, 'FIQ7', 'TFQ7', 'TPQ7' 0, 'WNQ7' 0, 'MENQ', 'CCQ7' older lines,
// 'PAQ7' older streams, 'FON#'), a sound structure holding one of each, and
// the image of the whole pseudo-resource file in either situation: the older
// file kind ('DDUU', 16-byte type entries, the old 'PRQ7' 0 record) or a
// current file whose 'PRQ7' 0 says format 9.
//
// Numbers are big-endian, as stored. Old names are length-prefixed in 16
// bytes (at most 15 characters).
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace olderstructure {

using Bytes = std::vector<UInt8>;

inline void Put16(Bytes& b, size_t at, SInt32 v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  platform::WriteBE16(&b[at], UInt16(v));
}
inline void Put32(Bytes& b, size_t at, SInt32 v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  platform::WriteBE32(&b[at], UInt32(v));
}
// A length-prefixed name in a field of `room` bytes (cut to room - 1).
inline void PutName(Bytes& b, size_t at, const std::string& name, size_t room) {
  if (b.size() < at + room) b.resize(at + room, 0);
  const size_t n = std::min(name.size(), room - 1);
  b[at] = UInt8(n);
  std::copy_n(name.begin(), n, b.begin() + SInt64(at) + 1);
}

// 'PRQ7' 0 of the older file kind: the table count at 0, the 'FIQ7' id of
// table t at 12 + 2t, the signature 4444 at 214; `size` bytes (at least
// 1,066 for a sound one). `count` overrides the table count when given.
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

// 'PRQ7' 0 of a current file of format 9: 78 + 14n bytes, the format at 4,
// the signature at 10, table t's 'FIQ7' id at 64 + 14t.
inline Bytes FormatNinePrefsRecord(const std::vector<SInt16>& tableIds) {
  Bytes b(78 + 14 * tableIds.size(), 0);
  Put16(b, 0, SInt16(tableIds.size()));
  b[4] = 9;
  Put16(b, 10, 4444);
  for (size_t t = 0; t < tableIds.size(); ++t) Put16(b, 64 + 14 * (t + 1), tableIds[t]);
  return b;
}

struct OldField {
  std::string name;
  UInt8 type = 0;
  SInt16 alphaLength = 0;
  SInt16 subtableId = 0;  // type 7: the subtable's 'FIQ7' id
};
struct OldTable {
  std::vector<OldField> fields;
  SInt16 triggerId = 0;
  SInt16 formListId = 0;
  Rect box{40, 100, 120, 300};  // top, left, bottom, right
};
// 'FIQ7': the 24-byte header, 46 bytes a field, and the spare field record
// the old layout kept (70 + 46n bytes).
inline Bytes OldTableStructure(const OldTable& t) {
  Bytes b(24 + 46 * (t.fields.size() + 1), 0);
  Put16(b, 0, SInt16(t.fields.size()));
  Put16(b, 2, t.triggerId);
  Put16(b, 4, t.formListId);
  Put16(b, 14, t.box.top);
  Put16(b, 16, t.box.left);
  Put16(b, 18, t.box.bottom);
  Put16(b, 20, t.box.right);
  for (size_t f = 0; f < t.fields.size(); ++f) {
    const size_t at = 24 + 46 * f;
    const OldField& field = t.fields[f];
    PutName(b, at, field.name, 16);
    b[at + 16] = field.type;
    Put16(b, at + 18, field.alphaLength);
    Put16(b, at + 26, -1);  // the index number
    if (field.type == 7) Put16(b, at + 30, field.subtableId);
  }
  return b;
}

struct OldFormEntry {
  std::string name;
  SInt16 formId = 0;
};
// 'TFQ7': int16 count, two int16 default-form positions, 254-byte entries
// (the name in 16 bytes, the form id at 16). `count` overrides the count.
inline Bytes OldFormList(const std::vector<OldFormEntry>& entries,
                         std::optional<SInt16> count = std::nullopt) {
  Bytes b(6 + 254 * entries.size(), 0);
  Put16(b, 0, count ? *count : SInt16(entries.size()));
  for (size_t e = 0; e < entries.size(); ++e) {
    PutName(b, 6 + 254 * e, entries[e].name, 16);
    Put16(b, 6 + 254 * e + 16, entries[e].formId);
  }
  return b;
}

struct OldProjectMethod {
  std::string name;
  SInt16 methodId = 0;
};
// 'TPQ7' 0: 28 bytes a method (the name in 16 bytes, the 'CCQ7' id at 16,
// then four words).
inline Bytes OldProjectMethods(const std::vector<OldProjectMethod>& methods) {
  Bytes b(28 * methods.size(), 0);
  for (size_t m = 0; m < methods.size(); ++m) {
    PutName(b, 28 * m, methods[m].name, 16);
    Put16(b, 28 * m + 16, methods[m].methodId);
    Put16(b, 28 * m + 20, 1);
  }
  return b;
}

// 'WNQ7' 0: 16 bytes a table.
inline Bytes OldTableNames(const std::vector<std::string>& names) {
  Bytes b(16 * names.size(), 0);
  for (size_t t = 0; t < names.size(); ++t) PutName(b, 16 * t, names[t], 16);
  return b;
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

// Tokens of the older line form: a variable name (kinds 9, 26, 35) takes 8
// bytes up to 5 characters and 14 beyond; kinds 11 and 22 take 18.
inline Bytes OldNameToken(UInt8 kind, const std::string& name) {
  const size_t size = kind == 11 || kind == 22 ? 18 : name.size() <= 5 ? 8 : 14;
  Bytes b(size, 0);
  b[0] = kind;
  PutName(b, 1, name, size - 2);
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
                              const std::vector<OldGroup>& groups) {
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
// The stored form of a 'PAQ7' of the previous generation (its own inverse).
inline Bytes ScrambledWithOlderKey(Bytes b) {
  ScrambleBytes(b.data(), SInt32(b.size()), OlderUsersResourceScrambleKey());
  return b;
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

// Which file an image is: the older kind keeps the old 'PRQ7' 0 record.
enum class Situation { kOlderKind, kFormatNine };

// The resources of a structure, by type and id, and the file they make.
struct OlderStructure {
  Situation situation = Situation::kOlderKind;
  std::map<std::pair<ResType, SInt16>, Bytes> resources;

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
    s.Set('FIQ7', kCustomers, OldTableStructure({{{"ID", 9}, {"Name", 0, 20}}, 0, kCustomerForms}));
    s.Set('FIQ7', kInvoices,
          OldTableStructure({{{"Number", 9}, {"Lines", 7, 0, kLines}}, 0, kInvoiceForms}));
    s.Set('FIQ7', kLines, OldTableStructure({{{"Item", 0, 30}, {"Qty", 8}}}));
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

  // The whole pseudo-resource file.
  Bytes Image() const {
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
};

}  // namespace olderstructure
