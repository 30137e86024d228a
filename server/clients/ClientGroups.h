// Client connection groups: the client processes of one client machine
// (same component, same node) share a group, which holds the change notices
// and pending data that must reach that machine with its next reply.
//
// Group 1 is the server's own group (the core processes 1, 2 and 3). Groups
// are numbered from 1 in table order; a group that empties is removed and
// the later ones move down, so no group number may be kept across a yield.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace server {

// One change notice; 12 bytes on the wire, big-endian (see
// docs/formats/wire-protocol.md).
struct ClientNotice {
  UInt32 objectId = 0;
  SInt16 secondId = 0;
  UInt32 fileStamp = 0;
  UInt8 kind = 0;
  UInt8 reserved = 0;
};
inline constexpr SInt32 kClientNoticeBytes = 12;
inline constexpr SInt32 kPendingRecordBytes = 50;  // kind-5 data records

struct ClientGroupEntry {
  UInt8 serverGroup = 0;              // 1 only for group 1
  UInt8 noticesWanted = 1;            // 0: only kind-5 notices are queued
  UInt8 noticesEnabled = 0;           // request 34 sets it: kinds 3 and 5 go out
  UInt8 expanded = 0;                 // the server window's row state
  std::vector<ClientNotice> notices;  // oldest first
  std::vector<UInt8> pendingData;     // whole kind-5 records
  std::vector<SInt16> members;        // process numbers, in joining order
};

// Groups of one API client machine hold at most this many processes.
inline constexpr size_t kApiGroupMembers = 6;

// The table of the run: group 1 with the core processes 1, 2 and 3.
void ResetClientGroups();
SInt16 CountClientGroups();
// Group `group` (1-based); null outside the table.
ClientGroupEntry* ClientGroupAt(SInt16 group);
// The group whose members hold `process`, or 0.
SInt16 FindClientGroupOfProcess(SInt16 process);
// The running process joins the group of its client machine, or a new
// group; answers its group number.
SInt16 JoinClientGroup();
// Removes the running process from its group (its first occurrence). When
// the group empties, its notices and registration go with it (the quiet
// unregister) and the later groups move down; answers true then.
bool LeaveClientGroup();

// Replaces the whole table (tests).
void SetClientGroupsForTests(std::vector<ClientGroupEntry> groups);

}  // namespace server
