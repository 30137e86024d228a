// The users-and-groups stream reader on arbitrary bytes: the first byte
// chooses the byte order, the rest is the stream. A stream that reads must
// hold together (every group's own count within its record); one that does
// not must leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Files.h"
#include "platform/Memory.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FSRef templates{std::string(Q7_SOURCE_DIR) + "/resources/ByteSwap.txt"};
  if (LoadByteSwapTemplates(templates) != noErr) std::abort();
  InstallHandleBufferTemplateReader();
  // A sound seed: two users and a group of two members, in file order.
  const std::vector<uint8_t> seed = [] {
    std::vector<uint8_t> b = {0, 0xA0, 0xA0, 0, 2, 0, 1};
    b.resize(b.size() + 2 * 112, 0);
    const std::vector<uint8_t> group = {0, 2, 5, 'S', 't', 'a', 'f', 'f'};
    b.insert(b.end(), group.begin(), group.end());
    b.resize(b.size() + 32 - 6, 0);
    b.insert(b.end(), {0, 2, 0, 1, 0, 1, 0, 2});
    return b;
  }();
  fuzz::SeedCorpus(argc, argv, seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  UserGroupTable table;
  const OSErr err = ReadUsersAndGroupsBytes(data + 1, SInt32(size - 1), (data[0] & 1) != 0, &table);
  if (err != noErr && (!table.users.empty() || !table.groups.empty())) std::abort();
  for (Handle group : table.groups)
    if (GetHandleSize(group) != kGroupRecordHeadSize + 2 * Size(GroupMemberCount(group)))
      std::abort();
  for (Handle user : table.users)
    if (GetHandleSize(user) != kUserRecordSize) std::abort();
  FreeUserGroupTable(&table);
  return 0;
}
