// Test support for users and groups: an independent builder of user and
// group records and of whole users-and-groups streams (both forms), written
// from the stored layout rather than from the reader, so tests can compare
// what the program reads and writes against it.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/StructureKeys.h"
#include "platform/MacTypes.h"

namespace userstest {

inline void Put16(std::vector<UInt8>& b, size_t at, SInt32 v) {
  b[at] = UInt8(UInt32(v) >> 8);
  b[at + 1] = UInt8(v);
}
inline void Put32(std::vector<UInt8>& b, size_t at, SInt32 v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = UInt8(UInt32(v) >> (24 - 8 * i));
}
inline void PutText(std::vector<UInt8>& b, size_t at, const std::string& s) {
  b[at] = UInt8(s.size());
  std::memcpy(&b[at + 1], s.data(), s.size());
}
inline void XorWith(std::vector<UInt8>& b, size_t from, size_t count, const UInt8* key) {
  for (size_t j = 0; j < count; ++j) b[from + j] ^= key[1 + j % key[0]];
}

struct User {
  User(std::string n = "", std::string p = "", SInt32 s = 0, std::string m = "", SInt16 l = 0,
       SInt32 o = 0)
      : name(std::move(n)),
        password(std::move(p)),
        state(s),
        method(std::move(m)),
        logins(l),
        owner(o) {}
  std::string name;
  std::string password;  // typed; stored scrambled with the password key
  SInt32 state = 0;
  std::string method;
  SInt16 logins = 0;
  SInt32 owner = 0;
  SInt16 rect = -1;  // every coordinate of both rectangles
};
struct Group {
  Group(std::string n = "", std::vector<SInt16> m = {}, SInt16 o = 1)
      : name(std::move(n)), members(std::move(m)), owner(o) {}
  std::string name;
  std::vector<SInt16> members;
  SInt16 owner = 1;
  SInt16 countAt32 = -1;  // the record's own count; -1: the member count
};

// The 112-byte record, or the 96-byte record of the older form.
inline std::vector<UInt8> UserBytes(const User& u, bool oldForm = false) {
  std::vector<UInt8> b(oldForm ? 96 : 112, 0);
  Put32(b, 0, u.state);
  PutText(b, 4, u.name);
  PutText(b, 36, u.password);
  XorWith(b, 37, u.password.size(), structurekeys::kPasswordKey);
  PutText(b, 52, u.method);
  const size_t tail = oldForm ? 68 : 84;
  for (int i = 0; i < 8; ++i) Put16(b, tail + 2 * size_t(i), u.rect);
  Put16(b, tail + 16, u.logins);
  Put16(b, tail + 18, 3);  // day, month, year of the last log-in
  Put16(b, tail + 20, 4);
  Put16(b, tail + 22, 2021);
  Put32(b, tail + 24, u.owner);
  return b;
}

inline std::vector<UInt8> GroupBytes(const Group& g) {
  std::vector<UInt8> b(36 + 2 * g.members.size(), 0);
  PutText(b, 0, g.name);
  Put16(b, 32, g.countAt32 < 0 ? SInt16(g.members.size()) : g.countAt32);
  Put16(b, 34, g.owner);
  for (size_t i = 0; i < g.members.size(); ++i) Put16(b, 36 + 2 * i, g.members[i]);
  return b;
}

// One table as a stream, unscrambled.
inline std::vector<UInt8> Stream(const std::vector<User>& users, const std::vector<Group>& groups,
                                 bool oldForm = false) {
  std::vector<UInt8> b;
  auto w16 = [&](SInt32 v) {
    b.push_back(UInt8(UInt32(v) >> 8));
    b.push_back(UInt8(v));
  };
  if (!oldForm) w16(0xA0A0);
  w16(SInt32(users.size()));
  w16(SInt32(groups.size()));
  for (const User& u : users) {
    auto r = UserBytes(u, oldForm);
    b.insert(b.end(), r.begin(), r.end());
  }
  for (const Group& g : groups) {
    w16(SInt32(g.members.size()));
    auto r = GroupBytes(g);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

inline std::vector<UInt8> Scrambled(std::vector<UInt8> b, const UInt8* key) {
  XorWith(b, 0, b.size(), key);
  return b;
}

}  // namespace userstest
