/*
 * Carries a command's changes to the controls and menus bound to it. The name, enabled, long and
 * string setters compare the new state with the held one and tell nobody when it is the same.
 * SetValue makes no such check and tells the clients before it stores anything. Long values of
 * groups and their members go through SetValue, which keeps the two in step with StoreLong. The
 * command owns its value, but only refers to its clients, menus, group and members.
 */
#include "framework/ui/views/VCommand.h"

#include <algorithm>

#include "framework/core/VLong.h"
#include "framework/core/VValue.h"

namespace {

template <typename T>
void AddUnique(std::vector<T*>& list, T* element) {
  // Binding twice leaves one entry, so a client is told once per round and the single erase in
  // RemoveOne unbinds it fully. Null is refused, which lets NotifyClients take null as "except
  // nobody".
  if (element && std::find(list.begin(), list.end(), element) == list.end())
    list.push_back(element);
}

template <typename T>
void RemoveOne(std::vector<T*>& list, T* element) {
  const auto at = std::find(list.begin(), list.end(), element);
  if (at != list.end()) list.erase(at);
}

}  // namespace

VCommand::VCommand(SInt32 n, const VString& text, bool groupCommand)
    : number(n), isGroup(groupCommand) {
  name.AssignString(text);
}

VCommand::VCommand(SInt32 n) : number(n) {}

VCommand::~VCommand() {
  // Copies: a client may unbind itself while being told.
  for (VCommandClient* client : std::vector<VCommandClient*>(clients)) client->CommandGone(this);
  for (VCommandMenu* menu : std::vector<VCommandMenu*>(menus)) menu->CommandGone(this);
  delete value;
  if (!targetNotOwned) delete target;
  clients.clear();
  menus.clear();
  members.clear();
}

void VCommand::SetName(const VString& text) {
  if (text.CompareStrings(name, false) == 0) return;
  name.AssignString(text);
  for (VCommandMenu* menu : std::vector<VCommandMenu*>(menus)) menu->CommandChanged(this);
}

void VCommand::SetEnabled(bool isEnabled, SInt32 mode) {
  if (isEnabled == enabled) return;
  enabled = isEnabled;
  for (VCommandClient* client : std::vector<VCommandClient*>(clients))
    client->SetCommandEnabled(isEnabled, 0);
  // The flag went out with mode 0; the caller's mode goes only with this second call. Disabling
  // with mode 1 reaches a control as SetCommandEnabled(false, 0), then SetChanged(1).
  NotifyClients(nullptr, mode);
}

void VCommand::StoreLong(SInt32 n) {
  if (!value || value->GetValueKind() != kValueKindLong) {
    delete value;
    value = new VLong(n);
  } else {
    value->FromLong(n);
  }
}

void VCommand::SetValue(VCommandClient* sender, VValue* newValue, bool adopt, SInt32 mode) {
  (void)sender;
  NotifyClients(nullptr, mode);
  // Read before newValue may be rewritten to 1 below. A null value counts as 0, which clears the
  // marks of a group's members.
  const SInt32 n = newValue ? newValue->GetLong() : 0;
  if (isGroup) {
    // The members' marks follow; their controls are not told here.
    for (VCommand* member : members)
      member->StoreLong(n == kCommandGroupAllMarked ? 2 : (n == member->number ? 1 : 0));
  } else if (group && n != 0) {
    // Choosing a member: it holds 1, the others 0, the group its number.
    newValue->FromLong(1);
    // With members 21 and 22 in group 20, a nonzero value given to 22 leaves 22 holding 1, 21
    // holding 0 and the group holding 22.
    for (VCommand* member : group->members) {
      if (member == this) continue;
      member->StoreLong(0);
      member->NotifyClients(nullptr, 1);
    }
    group->StoreLong(number);
  }
  if (newValue == value) return;
  delete value;
  value = !newValue ? nullptr : adopt ? newValue : newValue->Clone();
  if (mode != 0) NotifyClients(nullptr, mode);
}

SInt32 VCommand::GetLongValue() const { return value ? value->GetLong() : 0; }

void VCommand::SetLongValue(VCommandClient* sender, SInt32 n, SInt32 mode) {
  if (isGroup || group) {
    if (n == GetLongValue()) return;
    // The temporary lives on the stack, so it is passed without adoption and SetValue keeps a
    // clone.
    VLong temporary(n);
    SetValue(sender, &temporary, false, mode);
    return;
  }
  bool changed = false;
  if (value && value->GetValueKind() != kValueKindLong) {
    delete value;
    value = nullptr;
  }
  if (!value) {
    value = new VLong(n);
    changed = true;
  } else if (value->IsNull() || value->GetLong() != n) {
    // A null value counts as different even when its long equals n, so storing 0 over null still
    // tells the clients.
    value->FromLong(n);
    changed = true;
  }
  if (changed) NotifyClients(sender, mode);
}

void VCommand::SetStringValue(VCommandClient* sender, const VString& text, SInt32 mode) {
  if (value) {
    const auto* held = dynamic_cast<const VString*>(value);
    // The held string is reused only when it has room for the text; otherwise a clone replaces it.
    if (value->GetValueKind() != kValueKindString || !held ||
        held->GetCapacity() < text.GetLength()) {
      delete value;
      value = nullptr;
    }
  }
  bool changed = false;
  if (!value) {
    value = text.Clone();
    changed = true;
  } else if (static_cast<const VString*>(value)->CompareStrings(text, false) != 0) {
    value->FromString(text);
    changed = true;
  }
  if (changed) NotifyClients(sender, mode);
}

void VCommand::GetValueText(VString& out) const {
  if (!value) {
    out.SetEmpty(false);
    return;
  }
  value->GetFormattedString(out, nullptr);
}

bool VCommand::IsValueNull() const { return !value || value->IsNull(); }

void VCommand::SetTarget(VObject* object, bool notOwned) {
  if (object == target) return;
  if (!targetNotOwned) delete target;
  target = object;
  targetNotOwned = notOwned;
}

void VCommand::JoinGroup(VCommand* groupCommand) {
  group = groupCommand;
  if (groupCommand) groupCommand->members.push_back(this);
}

void VCommand::LeaveGroups() {
  if (group) {
    std::erase(group->members, this);
    group = nullptr;
  }
  // A member that has since joined another group keeps that link.
  for (VCommand* member : members)
    if (member->group == this) member->group = nullptr;
  members.clear();
}

void VCommand::AddClient(VCommandClient* client) { AddUnique(clients, client); }
void VCommand::RemoveClient(VCommandClient* client) { RemoveOne(clients, client); }
void VCommand::AddMenu(VCommandMenu* menu) { AddUnique(menus, menu); }
void VCommand::RemoveMenu(VCommandMenu* menu) { RemoveOne(menus, menu); }

void VCommand::NotifyClients(VCommandClient* except, SInt32 mode) {
  for (VCommandClient* client : std::vector<VCommandClient*>(clients))
    if (client != except) client->SetChanged(mode);
  for (VCommandMenu* menu : std::vector<VCommandMenu*>(menus)) menu->CommandChanged(this);
}
