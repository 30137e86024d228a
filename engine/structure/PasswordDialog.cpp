// The loop keeps at most one token: the last name and password tried. A try
// ("bSave" or accepting) releases the token of the try before, so a right
// password followed by a wrong one leaves none; cancelling releases it too,
// so only an accepted dialog hands a token to its caller.
#include "engine/structure/PasswordDialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/SortOrder.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace {

// Byte `offset` of the structure's 'PRQ7' 0; 0 when it is missing or shorter.
UInt8 PasswordPrefsByte(SInt32 offset) {
  const SInt16 saved = CurPseudoResFile();
  if (CPseudoResFile* base = GetBaseFile()) UsePseudoResFile(base->RefNum());
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  UInt8 value = 0;
  if (prefs && GetHandleSize(prefs) > offset)
    value = reinterpret_cast<const UInt8*>(*prefs)[offset];
  if (saved > 0) UsePseudoResFile(saved);
  return value;
}

void PasswordText(const std::string& text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

void PasswordBeep() {
  if (auto* beep = CurrentPasswordDialogHooks().beep) return beep();
  platform::Log(platform::LogLevel::kInfo, "beep: the password dialog stays open");
}

PasswordDialogEvent RunPasswordRound(const PasswordDialogForm& form) {
  if (auto* run = CurrentPasswordDialogHooks().runRound) return run(form);
  return AskPasswordDialogRound(form);
}

// Makes token the running process's (which retains it).
void InstallLoggedInToken(VSecurityToken* token) {
  if (!SecurityManager().SetCurrentToken(token))
    platform::Logf(platform::LogLevel::kWarning, "the log-in of user %d has no process to go to",
                   int(token->GetUserNumber()));
}

}  // namespace

PasswordDialogHooks& CurrentPasswordDialogHooks() {
  static PasswordDialogHooks hooks;
  return hooks;
}

PasswordDialogEvent AskPasswordDialogRound(const PasswordDialogForm& form) {
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.label = "password";
  question.source = form.listMode ? kPasswordListForm : kPasswordNameForm;
  if (form.listMode)
    for (const PasswordListItem& item : form.users) question.texts.push_back(item.name);
  else
    question.texts.push_back(form.userName);
  question.defaultItem = kPasswordDialogCancel;
  question.cancelItem = kPasswordDialogCancel;
  const platform::Answer answer = platform::Ask(question);

  PasswordDialogEvent event;
  const size_t feed = answer.text.find('\n');
  const std::string name = answer.text.substr(0, feed);
  if (feed != std::string::npos) event.password = answer.text.substr(feed + 1);
  if (form.listMode)
    event.selected = SInt32(std::strtol(name.c_str(), nullptr, 10));
  else
    event.userName = name;
  if (answer.result != noErr || answer.item == kPasswordDialogCancel) {
    event.closed = true;
    event.cancelled = true;
  } else if (answer.item == kPasswordDialogAccept) {
    event.closed = true;
  } else if (answer.item == kPasswordDialogTry) {
    event.object = kPasswordTryButton;
  }
  return event;
}

platform::Answer PasswordDialogAnswer(SInt32 item, const std::string& nameOrSelection,
                                      const std::string& password) {
  platform::Answer answer = platform::ItemAnswer(item);
  answer.text = nameOrSelection + "\n" + password;
  return answer;
}

void FillPasswordUserList(std::vector<PasswordListItem>* list) {
  std::vector<UserChoice> users;
  CollectLiveUsers(&users);
  list->clear();
  for (const UserChoice& user : users) list->push_back({user.name.substr(0, 31), user.number});
  if (PasswordPrefsByte(kPrSortUserList) != 0)
    std::stable_sort(list->begin(), list->end(),
                     [](const PasswordListItem& a, const PasswordListItem& b) {
                       return CompareTextKeys(a.name.data(), b.name.data(), SInt16(a.name.size()),
                                              SInt16(b.name.size())) == kCompareBefore;
                     });
}

VSecurityToken* RunPasswordDialog(ConstStr255Param name, bool nameEditable, bool listMode) {
  PasswordDialogForm form;
  form.listMode = listMode;
  if (listMode) {
    FillPasswordUserList(&form.users);
  } else {
    if (name) form.userName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    form.nameEditable = nameEditable;
    form.focusOnPassword = name != nullptr;
  }
  form.changeButtonVisible = (PasswordPrefsByte(kPrPasswordOptions) & 0x02) != 0;

  VSecurityToken* token = nullptr;
  PasswordDialogEvent event;
  for (;;) {
    event = RunPasswordRound(form);
    const bool accepted = event.closed && !event.cancelled;
    std::string userName = event.userName;
    if (listMode)
      userName = event.selected >= 1 && size_t(event.selected) <= form.users.size()
                     ? form.users[size_t(event.selected) - 1].name
                     : std::string();
    else
      form.userName = event.userName;  // what was typed stays in the field
    if (event.object == kPasswordTryButton || accepted) {
      if (token) token->Release();
      Str255 typedName, typedPassword;
      PasswordText(userName, typedName);
      PasswordText(event.password, typedPassword);
      token = SecurityManager().Authenticate(typedName, typedPassword, false);
    }
    if (accepted && !token) {
      PasswordBeep();
      continue;
    }
    if (event.closed) break;
  }
  if (event.cancelled && token) {
    token->Release();
    token = nullptr;
  }
  return token;
}

OSErr LogInUser() {
  if (PasswordPluginLoaded()) {
    SInt16 user = -1;
    const SInt16 result = ExternalLogIn(&user);
    if (result == 0 && user != -1) {
      if (VSecurityToken* token = SecurityManager().GetToken(user, nullptr, false)) {
        InstallLoggedInToken(token);
        token->Release();
      }
    }
    return result;
  }
  const bool listMode = PasswordPrefsByte(kPrNoUserList) == 0;
  VSecurityToken* token = RunPasswordDialog(nullptr, true, listMode);
  if (!token) return userCanceledErr;
  InstallLoggedInToken(token);
  token->Release();
  return noErr;
}
