// VCommand: the shared state behind one user action of a component: a
// number, a name, an enabled flag and a value. Controls and menus bind to a
// command instead of holding that state, and every one bound is told when it
// changes, so a check box, a tool-bar button and a menu item standing for one
// command always agree. The commands of a radio group are members of a group
// command whose value is the number of the chosen member.
#pragma once

#include <vector>

#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"

class VCommand;
class VValue;

// What a control bound to a command hears from it (the controls implement
// it). A command going away calls CommandGone, after which the control must
// forget its command.
class VCommandClient {
 public:
  virtual ~VCommandClient() = default;
  // The command's value or state changed; mode is the redraw mode (0, 1, 2).
  virtual void SetChanged(SInt32 mode) = 0;
  virtual void SetCommandEnabled(bool enabled, SInt32 mode) = 0;
  virtual void CommandGone(VCommand* command) = 0;
};

// The same for a menu bound to a command.
class VCommandMenu {
 public:
  virtual ~VCommandMenu() = default;
  virtual void CommandChanged(VCommand* command) = 0;
  virtual void CommandGone(VCommand* command) = 0;
};

// The value a group command is given to mark every member (its members
// then answer 2).
constexpr SInt32 kCommandGroupAllMarked = -97;

class VCommand : public VObject {
 public:
  VCommand(SInt32 number, const VString& name, bool isGroup);
  explicit VCommand(SInt32 number);
  // Every bound control and menu forgets the command; the value and an
  // owned target are deleted. Group links are not undone: the commands of
  // one group go together.
  ~VCommand() override;
  VCommand(const VCommand&) = delete;
  VCommand& operator=(const VCommand&) = delete;

  SInt32 GetNumber() const { return number; }
  void GetName(VString& out) const { out.AssignString(name); }
  // A different name is taken and the menus are told (controls show no name).
  void SetName(const VString& text);

  bool IsEnabled() const { return enabled; }
  void SetEnabled(bool isEnabled, SInt32 mode);

  VValue* GetValue() const { return value; }
  // The clients are told first (a caller that changed the value in place
  // passes it again to have them told), then the group rules apply, then a
  // different value replaces the held one (adopted, or a clone) and, with a
  // mode, the clients are told again.
  void SetValue(VCommandClient* sender, VValue* newValue, bool adopt, SInt32 mode);
  SInt32 GetLongValue() const;
  void SetLongValue(VCommandClient* sender, SInt32 n, SInt32 mode);
  void SetStringValue(VCommandClient* sender, const VString& text, SInt32 mode);
  void GetValueText(VString& out) const;
  bool IsValueNull() const;

  VObject* GetTarget() const { return target; }
  void SetTarget(VObject* object, bool notOwned);

  VCommand* GetGroup() const { return group; }
  // Makes the command a member of the group (appended to its members).
  void JoinGroup(VCommand* groupCommand);
  // Undoes the group links of a command that goes alone (its table removes
  // or replaces it): it leaves its group's members, and as a group its
  // members forget it. Commands destroyed together with their table skip it.
  void LeaveGroups();
  const std::vector<VCommand*>& GetMembers() const { return members; }
  bool IsGroup() const { return isGroup; }

  void AddClient(VCommandClient* client);
  void RemoveClient(VCommandClient* client);
  void AddMenu(VCommandMenu* menu);
  void RemoveMenu(VCommandMenu* menu);
  // Every control but the one given, in binding order, then every menu.
  void NotifyClients(VCommandClient* except, SInt32 mode);

 private:
  // The value as a long, replaced by a new VLong first when missing or not
  // a long.
  void StoreLong(SInt32 n);

  SInt32 number;
  VStr<255> name;
  bool enabled = true;
  bool isGroup = false;
  bool targetNotOwned = false;
  VValue* value = nullptr;
  VObject* target = nullptr;
  std::vector<VCommandClient*> clients;
  std::vector<VCommandMenu*> menus;
  VCommand* group = nullptr;
  std::vector<VCommand*> members;
};
