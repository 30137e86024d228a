// Test support: structures of the previous generation, written byte by byte
// from their layouts (no such file exists any more): the older file kind
// ('DDUU' with 16-byte type entries), its old preferences record, table
// structures, table names, project methods, methods with older tokens, and
// users scrambled with the older key; and the current layouts a converted
// structure must hold, written independently of the converters.
#pragma once

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace oldertest {

using OBytes = std::vector<UInt8>;
using ResourceKey = std::pair<ResType, SInt16>;
using ResourceSet = std::map<ResourceKey, OBytes>;

inline void OtWord(OBytes* b, size_t at, UInt16 v) { platform::WriteBE16(b->data() + at, v); }
inline OBytes OtName(const std::string& s, size_t field) {
  OBytes b(field, 0);
  b[0] = UInt8(s.size());
  std::copy(s.begin(), s.end(), b.begin() + 1);
  return b;
}
inline void OtPut(OBytes* b, size_t at, const OBytes& what) {
  std::copy(what.begin(), what.end(), b->begin() + long(at));
}
inline OBytes OtWords(std::initializer_list<UInt16> words) {
  OBytes b;
  for (UInt16 w : words) {
    b.push_back(UInt8(w >> 8));
    b.push_back(UInt8(w));
  }
  return b;
}

struct OlderField {
  std::string name;
  UInt8 type;
};
struct OlderTable {
  SInt16 id;  // its 'FIQ7'
  std::string name;
  std::vector<OlderField> fields;
  SInt16 top = 40, left = 100, bottom = 120, right = 300;
};
struct OlderUser {
  std::string name;
  std::string password;
};

// The old 'PRQ7' 0: 1366 bytes, options 1 and 2 at 2 and 3, the tables'
// ids at 12 + 2t, per-table bytes, the signature at 214.
inline OBytes OlderPrefs(const std::vector<OlderTable>& tables) {
  OBytes b(1366, 0);
  OtWord(&b, 0, UInt16(tables.size()));
  b[2] = 0x01;
  b[3] = 0x02;
  b[5] = 0x05;
  b[11] = 0x0B;
  OtWord(&b, 214, 4444);
  OtWord(&b, 246, 0x0246);
  for (size_t t = 1; t <= tables.size(); ++t) {
    OtWord(&b, 12 + 2 * t, UInt16(tables[t - 1].id));
    b[256 + 8 * (t - 1) + 6] = 0xFF;  // the delete group word: none
    b[256 + 8 * (t - 1) + 7] = 0xFF;
    OtWord(&b, 1064 + 2 * t, UInt16(t * 3));
    b[1265 + t] = 0;
  }
  return b;
}
// What the conversion makes of it, before the options every converted
// structure gets.
inline OBytes ConvertedPrefs(const std::vector<OlderTable>& tables) {
  OBytes b(78 + 14 * tables.size(), 0);
  OtWord(&b, 0, UInt16(tables.size()));
  b[2] = 0x01;
  b[3] = 0x22;
  b[4] = 15;
  b[5] = 0x05;
  b[7] = 0x0B;
  OtWord(&b, 10, 4444);
  OtWord(&b, 42, 0x0246);
  for (size_t t = 1; t <= tables.size(); ++t) {
    const size_t e = 64 + 14 * t;
    OtWord(&b, e, UInt16(tables[t - 1].id));
    OtWord(&b, e + 8, 0xFFFF);
    OtWord(&b, e + 10, UInt16(t * 3));
  }
  // The options of every converted structure.
  OtWord(&b, 68, 8080);
  b[73] = 1;
  b[9] = 1;
  return b;
}

// The old 'FIQ7': 24-byte header, 46-byte fields and the spare record.
inline OBytes OlderTableStructure(const OlderTable& t) {
  OBytes b(70 + 46 * t.fields.size(), 0);
  OtWord(&b, 0, UInt16(t.fields.size()));
  OtWord(&b, 14, UInt16(t.top));
  OtWord(&b, 16, UInt16(t.left));
  OtWord(&b, 18, UInt16(t.bottom));
  OtWord(&b, 20, UInt16(t.right));
  for (size_t j = 0; j < t.fields.size(); ++j) {
    OtPut(&b, 24 + 46 * j, OtName(t.fields[j].name, 16));
    b[24 + 46 * j + 16] = t.fields[j].type;
  }
  return b;
}
inline OBytes ConvertedTableStructure(const OlderTable& t) {
  OBytes b(30 + 66 * t.fields.size(), 0);
  OtWord(&b, 0, UInt16(t.fields.size()));
  const SInt16 left = SInt16(t.left * 3 / 2);
  OtWord(&b, 14, UInt16(t.top));
  OtWord(&b, 16, UInt16(left));
  OtWord(&b, 18, UInt16(t.bottom));
  OtWord(&b, 20, UInt16(left + t.right - t.left));
  for (size_t j = 0; j < t.fields.size(); ++j) {
    OtPut(&b, 30 + 66 * j, OtName(t.fields[j].name, 32));
    b[30 + 66 * j + 32] = t.fields[j].type;
  }
  return b;
}

inline OBytes OlderTableNames(const std::vector<OlderTable>& tables) {
  OBytes b;
  for (const OlderTable& t : tables) {
    const OBytes name = OtName(t.name, 16);
    b.insert(b.end(), name.begin(), name.end());
  }
  return b;
}
inline OBytes ConvertedTableNames(const std::vector<OlderTable>& tables) {
  OBytes b;
  for (const OlderTable& t : tables) {
    const OBytes name = OtName(t.name, 32);
    b.insert(b.end(), name.begin(), name.end());
  }
  return b;
}

// The older users-and-groups stream (no groups), plain.
inline OBytes OlderUsersStream(const std::vector<OlderUser>& users) {
  OBytes b(4 + 96 * users.size(), 0);
  OtWord(&b, 0, UInt16(users.size()));
  for (size_t i = 0; i < users.size(); ++i) {
    const size_t at = 4 + 96 * i;
    OtPut(&b, at + kUserNameOffset, OtName(users[i].name, 32));
    Str255 password{};
    Str255 typed{};
    typed[0] = UInt8(users[i].password.size());
    std::copy(users[i].password.begin(), users[i].password.end(), typed + 1);
    ScramblePassword(password, typed);
    std::copy(password, password + 1 + password[0], b.begin() + long(at + kUserPasswordOffset));
    std::fill(b.begin() + long(at + kOldUserTailOffset),
              b.begin() + long(at + kOldUserTailOffset + 16), UInt8(0xFF));
  }
  return b;
}
inline OBytes ScrambledWith(OBytes b, const UInt8* key) {
  ScrambleBytes(b.data(), SInt32(b.size()), key);
  return b;
}

// One older line: the 16-byte header (word 1 the token bytes) and tokens.
inline OBytes OlderLine(const OBytes& tokens, UInt16 headerWord0 = 0) {
  OBytes b(16, 0);
  OtWord(&b, 0, headerWord0);
  OtWord(&b, 2, UInt16(tokens.size() + 2));
  b.insert(b.end(), tokens.begin(), tokens.end());
  b.insert(b.end(), {8, 0});
  return b;
}
// A 'CCQ7': 8-byte header, the line count, each line after its length.
inline OBytes MethodResource(const std::vector<OBytes>& lines, SInt16 count) {
  OBytes b(10, 0);
  OtWord(&b, 8, UInt16(count));
  for (const OBytes& line : lines) {
    const OBytes length = OtWords({UInt16(line.size())});
    b.insert(b.end(), length.begin(), length.end());
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// A file holding these resources: of the older kind, or a regular one.
inline OBytes FileImage(const ResourceSet& resources, bool olderKind) {
  std::vector<pseudorestest::ImgType> types;
  for (const auto& [key, bytes] : resources) {
    if (types.empty() || types.back().type != key.first) types.push_back({key.first, {}});
    pseudorestest::ImgEntry e;
    e.id = key.second;
    e.data = bytes;
    types.back().entries.push_back(e);
  }
  pseudorestest::ImgOptions o;
  if (olderKind) {
    o.tag = pseudores::kTagFirst;
    o.entrySize = pseudores::kOldEntrySize;
  }
  return pseudorestest::BuildImage(types, o);
}
inline OBytes OlderFileImage(const ResourceSet& resources) { return FileImage(resources, true); }
inline void WriteFile(const std::string& posixPath, const OBytes& bytes) {
  std::ofstream(posixPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every resource of the current pseudo-resource file but its name list.
inline ResourceSet ResourcesOfCurrentFile() {
  ResourceSet out;
  CPseudoResFile* file = FindPseudoResFile(CurPseudoResFile());
  if (file == nullptr) return out;
  for (ResType type : file->GetTypes()) {
    if (type == pseudores::kNameListType) continue;
    for (SInt16 id : file->GetResourceIds(type)) {
      Handle h = file->GetResource(type, id, true);
      out[{type, id}] = h ? OBytes(*h, *h + GetHandleSize(h)) : OBytes{};
    }
  }
  return out;
}

inline std::string DescribeResource(const ResourceKey& key) {
  const ResType t = key.first;
  return std::string{char(t >> 24), char(t >> 16), char(t >> 8), char(t)} + " " +
         std::to_string(key.second);
}

}  // namespace oldertest
