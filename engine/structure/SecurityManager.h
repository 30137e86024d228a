// The security objects: one VSecurityManager for the program (current user of
// a process, token cache, log-in by name and password), the provider that
// answers from the users-and-groups lists, and the reference-counted tokens a
// process holds in its context (taskuser::securityToken).
//
// References: the cache holds one per token, GetToken and Authenticate hand
// the caller one more, SetCurrentToken retains the new token and releases the
// one the process held; Logout and the end of a process release theirs.
//
// Who a process without a token is: a process serving a client connection
// (clientNumber > 0) or a web request is nobody (user -1, not Designer, not
// administrator, member of access group 0 only, default owner 0). The
// server's own processes keep the fallbacks: the Designer, user 1 or the
// user of process 1.
//
// The "already scrambled" flag of the password checks has no default: only
// the client/server log-in and password check speak the scrambled form.
#pragma once

#include <vector>

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VSecurityProvider;

// A user's group memberships, built once and kept until the change stamp
// moves. Bit i of a set (byte i / 8, bit i mod 8, lowest first) is set when
// the user belongs to group i of that table.
class VSecurityToken_Q7Info : public VObject {
 public:
  // Builds the record for userNumber; false when memory failed (the record
  // is then unusable).
  bool Build(SInt16 userNumber);
  bool IsMember(SInt16 accessGroup) const;

  SInt16 userNumber = 0;
  std::vector<UInt8> mainGroups;
  SInt32 mainGroupsCovered = 0;
  std::vector<UInt8> secondGroups;
  SInt32 secondGroupsCovered = 0;
  UInt8 allGroups = 0;
  SInt32 changeStamp = 0;
};

class VSecurityToken : public VObject, public IRefCountable {
 public:
  VSecurityToken(SInt16 userNumber, VSecurityProvider* provider);
  ~VSecurityToken() override;

  SInt16 GetUserNumber() const { return fUserNumber; }
  VSecurityProvider* GetProvider() const { return fProvider; }

  virtual bool IsDesigner() const = 0;
  virtual bool IsAdministrator() const = 0;
  virtual SInt32 GetDefaultOwner() const = 0;
  // True when no password (null) is given. password is typed text unless
  // alreadyScrambled.
  virtual bool CheckPassword(ConstStr255Param password, bool alreadyScrambled) const = 0;
  // Stores a new typed password; false (nothing stored) above 15 characters.
  virtual bool SetPassword(ConstStr255Param password) = 0;
  // Brings the membership record up to date, then answers from it.
  virtual bool BelongsToGroup(SInt16 accessGroup);

  // The membership record (built lazily); null when none.
  const VSecurityToken_Q7Info* GetInfo() const { return fInfo; }

 protected:
  // Replaces the membership record with one built now (none when building
  // fails).
  void RebuildInfo();
  bool fInfoTried = false;
  SInt16 fUserNumber;
  VSecurityToken_Q7Info* fInfo = nullptr;
  VSecurityProvider* fProvider;
};

class VSecurityToken_Q7 : public VSecurityToken {
 public:
  using VSecurityToken::VSecurityToken;
  bool IsDesigner() const override;
  bool IsAdministrator() const override;
  SInt32 GetDefaultOwner() const override;
  bool CheckPassword(ConstStr255Param password, bool alreadyScrambled) const override;
  bool SetPassword(ConstStr255Param password) override;
};

class VSecurityProvider : public VObject, public IRefCountable {
 public:
  ~VSecurityProvider() override;

  virtual bool PasswordsOff() const = 0;
  // A new token (one reference) for the number, checked against password
  // when one is given; null when the check fails.
  virtual VSecurityToken* NewToken(SInt16 userNumber, ConstStr255Param password,
                                   bool alreadyScrambled) = 0;
  virtual bool FindByName(ConstStr255Param name, SInt16* userNumber) const = 0;
  virtual bool KeepsGroupLists() const = 0;
  [[nodiscard]] virtual OSErr DeleteById(SInt16 userNumber) = 0;
  virtual bool IsValidId(SInt16 userNumber) const = 0;
  virtual void RecordLogin(VSecurityToken* token);
  virtual void RecordLogout();
};

// Answers from the program-wide lists. Constructing it for a new database
// empties the lists; for an existing one the opening loads them.
class VSecurityProvider_Q7 : public VSecurityProvider {
 public:
  explicit VSecurityProvider_Q7(bool newDatabase);
  ~VSecurityProvider_Q7() override;

  bool PasswordsOff() const override;
  VSecurityToken* NewToken(SInt16 userNumber, ConstStr255Param password,
                           bool alreadyScrambled) override;
  bool FindByName(ConstStr255Param name, SInt16* userNumber) const override;
  bool KeepsGroupLists() const override { return true; }
  // -9991 unless an administrator asks (the Administrator only for users of
  // the second table); -9979 for no record; else marks the user deleted and
  // saves the lists.
  [[nodiscard]] OSErr DeleteById(SInt16 userNumber) override;
  bool IsValidId(SInt16 userNumber) const override;
  // Today's date from the program's clock and one more log-in (16-bit,
  // wrapping) in the user's record; nothing is saved.
  void RecordLogin(VSecurityToken* token) override;
};

class VSecurityManager : public VObject {
 public:
  VSecurityManager() = default;
  ~VSecurityManager() override;
  VSecurityManager(const VSecurityManager&) = delete;
  VSecurityManager& operator=(const VSecurityManager&) = delete;

  // Loads the password plug-in, then makes the built-in provider. Answers
  // the plug-in loader's result (0, -9936 or the plug-in's own).
  [[nodiscard]] OSErr InstallProvider(bool newDatabase);
  // Installs a provider made elsewhere (its creation reference becomes the
  // manager's), replacing the one installed before.
  void InstallProviderObject(VSecurityProvider* provider);
  // Releases every cached token and the provider; closes the plug-in.
  void UninstallSecurityProvider();
  VSecurityProvider* GetProvider() const { return fProvider; }

  // A token (one reference for the caller) or null. A cached token is
  // checked against the password; a wrong one gives null and the cached
  // token stays. A new token that passed is cached.
  VSecurityToken* GetToken(SInt16 userNumber, ConstStr255Param password, bool alreadyScrambled);
  VSecurityToken* Authenticate(ConstStr255Param name, ConstStr255Param password,
                               bool alreadyScrambled);
  // Makes token the running process's token and counts a log-in; false and
  // nothing changed for null (or without a running process).
  bool SetCurrentToken(VSecurityToken* token);
  void Logout();

  SInt16 GetCurrentUserID() const;
  bool CurrentUserIsAdmin() const;
  bool CurrentUserIsDesigner() const;
  SInt32 GetCurrentDefaultOwner() const;
  bool FindByName(ConstStr255Param name, SInt16* userNumber) const;
  // The web server's default user, no password; null when none is set.
  VSecurityToken* GetWebDefaultToken();
  bool IsValidId(SInt16 userNumber) const;
  // The provider's DeleteById; on success the user's cached token is dropped.
  // -1 without a provider.
  [[nodiscard]] OSErr DeleteUser(SInt16 userNumber);

  // The running process's token (no reference added), or null.
  static VSecurityToken* CurrentProcessToken();
  // Tokens in the cache (tests read the reference counts through it).
  const std::vector<VSecurityToken*>& CachedTokens() const { return fCache; }

 private:
  std::vector<VSecurityToken*> fCache;
  VSecurityProvider* fProvider = nullptr;
};

// The program's single manager: made on first use, deleted by
// DeleteSecurityManager at shut-down.
VSecurityManager& SecurityManager();
void DeleteSecurityManager();

// The user number of the web server's default user ("WebGenUser").
// server/web/protocol/WebMethods.cpp installs it (the web layer lies above the structure). Empty:
// 0, none; 0 or less leaves a request as nobody.
struct SecurityManagerHooks {
  SInt16 (*webDefaultUser)() = nullptr;
};
SecurityManagerHooks& CurrentSecurityManagerHooks();

// Short forms the rest of the program calls.
bool PasswordsOff();
SInt16 GetCurrentUserID();
bool CurrentUserIsAdmin();
bool CurrentUserIsDesigner();
// Today's date and one more log-in for the running process's user.
void RecordLogin();
// The running process's user's password; false above 15 characters or
// without a token.
bool SetPassword(ConstStr255Param password);
// The running process's user's password against password (cut to 255).
bool CheckPassword(ConstStr255Param password, bool alreadyScrambled);
