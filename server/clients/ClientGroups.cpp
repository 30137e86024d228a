#include "server/clients/ClientGroups.h"

#include <algorithm>

#include "server/clients/ClientLogin.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

struct ClientGroupTable {
  std::vector<ClientGroupEntry> groups;  // group n at index n - 1
};

ClientGroupTable& GroupTable() {
  static ClientGroupTable table;
  return table;
}

// Whether a process of (component, node) may join `group`: its first member
// came from the same machine, and an API machine's group is not full.
bool GroupTakesClient(const ClientGroupEntry& group, SInt16 component, SInt32 node) {
  if (group.members.empty()) return false;
  const shell::taskuser* first = shell::GetProcessContext(group.members.front());
  if (first == nullptr || first->clientNumber != component || first->connectionWord != node)
    return false;
  return first->apiConnection == 0 || group.members.size() < kApiGroupMembers;
}

}  // namespace

void ResetClientGroups() {
  GroupTable() = ClientGroupTable{};
  ClientGroupEntry server;
  server.serverGroup = 1;
  server.members = {1, 2, 3};
  GroupTable().groups.push_back(std::move(server));
}

SInt16 CountClientGroups() { return SInt16(GroupTable().groups.size()); }

ClientGroupEntry* ClientGroupAt(SInt16 group) {
  auto& groups = GroupTable().groups;
  if (group < 1 || size_t(group) > groups.size()) return nullptr;
  return &groups[size_t(group - 1)];
}

SInt16 FindClientGroupOfProcess(SInt16 process) {
  const auto& groups = GroupTable().groups;
  for (size_t g = 0; g < groups.size(); ++g) {
    const auto& members = groups[g].members;
    if (std::find(members.begin(), members.end(), process) != members.end()) return SInt16(g + 1);
  }
  return 0;
}

SInt16 JoinClientGroup() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  const SInt16 component = self != nullptr ? self->clientNumber : 0;
  const SInt32 node = self != nullptr ? self->connectionWord : 0;
  const SInt16 process = shell::GetCurrentProcessNumber();
  auto& groups = GroupTable().groups;
  // The last group that takes the client: an API machine's earlier groups
  // are full.
  for (size_t g = groups.size(); g-- > 0;) {
    if (!GroupTakesClient(groups[g], component, node)) continue;
    groups[g].members.push_back(process);
    return SInt16(g + 1);
  }
  ClientGroupEntry fresh;
  fresh.members.push_back(process);
  groups.push_back(std::move(fresh));
  return SInt16(groups.size());
}

bool LeaveClientGroup() {
  const SInt16 process = shell::GetCurrentProcessNumber();
  auto& groups = GroupTable().groups;
  for (size_t g = 0; g < groups.size(); ++g) {
    auto& members = groups[g].members;
    auto it = std::find(members.begin(), members.end(), process);
    if (it == members.end()) continue;
    members.erase(it);
    if (!members.empty()) continue;
    // The machine is gone: its notices and pending data go with the group,
    // and so does its name registration. The node is read before the
    // unregister, which must not see the group any more.
    const shell::taskuser* self = shell::CurrentProcessRecord();
    const SInt32 node = self != nullptr ? self->connectionWord : 0;
    groups.erase(groups.begin() + std::ptrdiff_t(g));
    UnregisterClientQuiet(node);
    return true;
  }
  return false;
}

}  // namespace server
