// The security manager, the built-in provider and its tokens.
//
// Reference counts are plain: the program runs its processes in one thread
// and switches only at yields, none of which happen in here.
#include "engine/structure/SecurityManager.h"

#include <algorithm>
#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/PStrings.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace {

// Decides who the running process acts as and which access groups that user belongs to. One
// manager, kept in this slot, holds a provider and a cache of tokens, and the free functions at
// the end pass their questions to it or to the process's token. A login goes from name to user
// number to token, and SetCurrentToken then hangs the token on the process context. Cache, process
// and caller each hold their own reference, and a token in turn keeps its provider alive. A
// provider must be installed before tokens can be made, and uninstalling it empties the shared
// user and group lists.
struct SecSecurityManagerState {
  VSecurityManager* manager = nullptr;
};
SecSecurityManagerState& SecSecurityManagerSlot() {
  static SecSecurityManagerState state;
  return state;
}

// Walks the groups for one user. Each group is walked at most once per
// question (the visited sets), which also ends cycles of groups.
class SecMembershipWalk {
 public:
  // The visited sets are sized from the group counts of this moment, so a walk must not be kept
  // across a change of the lists.
  explicit SecMembershipWalk(SInt16 user)
      : fUser(user),
        fMainVisited(size_t(UsersAndGroups().main.GroupCount()), false),
        fSecondVisited(size_t(UsersAndGroups().second.GroupCount()), false) {}

  // Takes a user or a group number. A number without a group record is taken as a user's and
  // compared with the one sought; a group is searched depth first through its members, which may
  // be groups themselves.
  bool IsMember(SInt16 number) {
    Handle group = GetUserOrGroupRecordHigh(number);
    if (group == nullptr) return number == fUser;
    std::vector<bool>& visited = number > 0 ? fMainVisited : fSecondVisited;
    // Group numbers start one past the base on either side of zero, so kGroupNumberBase + 1 and
    // -kGroupNumberBase - 1 both give index 0, each in its own set.
    const size_t index =
        size_t(number > 0 ? number - kGroupNumberBase : -kGroupNumberBase - number) - 1;
    // A visited group has either answered no already or is still being walked further up; a yes
    // would have ended the whole walk.
    if (visited[index]) return false;
    visited[index] = true;
    const SInt16 count = GroupMemberCount(group);
    for (SInt16 i = 0; i < count; ++i)
      if (IsMember(GroupMember(group, i))) return true;
    return false;
  }

  // Needed between questions. If group 1 holds group 2 and group 2 holds the user, the walk for
  // group 1 marks group 2, and without clearing, the question about group 2 itself would answer
  // false.
  void Clear() {
    std::fill(fMainVisited.begin(), fMainVisited.end(), false);
    std::fill(fSecondVisited.begin(), fSecondVisited.end(), false);
  }

 private:
  SInt16 fUser;
  std::vector<bool> fMainVisited;
  std::vector<bool> fSecondVisited;
};

// Asks the walk about groups 1 to count and keeps the answers as bits. Numbering starts at 1, so
// bit 0 stays unused and one extra byte is allotted: with 8 groups there are 2 bytes, and group 8
// is bit 0 of the second.
void SecFillBits(std::vector<UInt8>* bits, SInt32 count, SecMembershipWalk* walk, bool main) {
  bits->assign(size_t(count / 8 + 1), 0);
  for (SInt32 i = 1; i <= count; ++i) {
    walk->Clear();
    // Access groups are counted from 1, while the records go by numbers beyond the base, negative
    // for the second list.
    const SInt16 number = SInt16(main ? kGroupNumberBase + i : -kGroupNumberBase - i);
    if (walk->IsMember(number)) (*bits)[size_t(i / 8)] |= UInt8(1 << (i % 8));
  }
}

// Does no range check; the caller compares i with the covered count first.
bool SecTestBit(const std::vector<UInt8>& bits, SInt32 i) {
  return (bits[size_t(i / 8)] >> (i % 8)) & 1;
}

// The running process's context while it has not ended, else null.
shell::taskuser* SecRunningContext() {
  // An ended process counts as no process, so its token no longer answers.
  shell::taskuser* context = shell::CurrentProcessRecord();
  return context != nullptr && !context->ended ? context : nullptr;
}

// Such a process must never fall back to the Designer or to process 1's user when it has no token
// of its own.
bool SecServesAPeerProcess(const shell::taskuser* context) {
  return context != nullptr && (context->clientNumber > 0 || context->webProcess != 0);
}

// Adds no reference. The cast is unchecked, so nothing but a VSecurityToken may be stored in a
// context's securityToken.
VSecurityToken* SecTokenOf(const shell::taskuser* context) {
  return context ? static_cast<VSecurityToken*>(context->securityToken) : nullptr;
}

// Process 1's token when processes exist and it has not ended.
VSecurityToken* SecFirstProcessToken() { return SecTokenOf(shell::GetContextAt(1)); }

// The token that answers for the running process in the membership
// questions (no reference added); null when the process has none.
VSecurityToken* SecTokenForMembership() {
  if (VSecurityToken* token = VSecurityManager::CurrentProcessToken()) return token;
  // Process 1 stands in only when there is no current process at all. A process without a token,
  // or one that has ended, gets null.
  if (shell::CurrentProcessRecord() != nullptr) return nullptr;
  return SecFirstProcessToken();
}

}  // namespace

// VSecurityToken_Q7Info.

bool VSecurityToken_Q7Info::Build(SInt16 user) {
  userNumber = user;
  // BelongsToGroup compares this stamp with the lists' own to see that the bits are out of date.
  changeStamp = UsersAndGroups().changeStamp;
  const UsersAndGroupsState& lists = UsersAndGroups();
  // These users belong to every group, so no bits are built. The same holds for everyone while the
  // main list has no users.
  if (user == 0 || user == kDesignerUser || lists.main.users.empty()) {
    allGroups = 1;
    return true;
  }
  try {
    SecMembershipWalk walk(user);
    mainGroupsCovered = lists.main.GroupCount();
    SecFillBits(&mainGroups, mainGroupsCovered, &walk, true);
    secondGroupsCovered = lists.second.GroupCount();
    SecFillBits(&secondGroups, secondGroupsCovered, &walk, false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Group 0 is open to everyone. A group number beyond those covered at the build answers false:
// with 5 groups covered, group 6 is refused without touching the bits.
bool VSecurityToken_Q7Info::IsMember(SInt16 accessGroup) const {
  if (allGroups || accessGroup == 0) return true;
  if (accessGroup > 0)
    return accessGroup <= mainGroupsCovered && SecTestBit(mainGroups, accessGroup);
  // The result is held in 32 bits because -32768 turns into 32768, which SInt16 cannot hold.
  const SInt32 i = -SInt32(accessGroup);
  return i <= secondGroupsCovered && SecTestBit(secondGroups, i);
}

// VSecurityToken.

VSecurityToken::VSecurityToken(SInt16 userNumber, VSecurityProvider* provider)
    : fUserNumber(userNumber), fProvider(provider) {
  // This reference, given back in the destructor, lets a token outlive the manager's hold on the
  // provider.
  if (fProvider) fProvider->Retain();
}

VSecurityToken::~VSecurityToken() {
  delete fInfo;
  if (fProvider) fProvider->Release();
}

// The old memberships go first, so a failed build leaves fInfo null rather than stale.
void VSecurityToken::RebuildInfo() {
  delete fInfo;
  fInfo = nullptr;
  auto* info = new VSecurityToken_Q7Info;
  if (info->Build(fUserNumber))
    fInfo = info;
  else
    delete info;
}

bool VSecurityToken::BelongsToGroup(SInt16 accessGroup) {
  // Built on first need; afterwards rebuilt only when clients replaced the
  // lists, so a group added since answers false until then.
  if (!fInfoTried) {
    // Set before the build so that a failed one is not repeated: fInfo then stays null and each
    // later question answers false.
    fInfoTried = true;
    RebuildInfo();
  } else if (fInfo != nullptr && fInfo->changeStamp != UsersAndGroups().changeStamp) {
    RebuildInfo();
  }
  return fInfo != nullptr && fInfo->IsMember(accessGroup);
}

// VSecurityToken_Q7.

bool VSecurityToken_Q7::IsDesigner() const { return fUserNumber == 0 || fUserNumber == 1; }

// The unsigned cast keeps negative numbers out: -1 becomes 65535, so only 0, 1 and 2 pass.
bool VSecurityToken_Q7::IsAdministrator() const { return UInt16(fUserNumber) <= 2; }

SInt32 VSecurityToken_Q7::GetDefaultOwner() const {
  Handle user = GetUserOrGroupRecord(fUserNumber);
  return user ? UserDefaultOwner(user) : 0;
}

// A null password means that no check is wanted and passes. Otherwise the typed password is
// scrambled, unless it already is, and compared byte for byte with the stored scrambled one. A
// deleted user fails with any password given.
bool VSecurityToken_Q7::CheckPassword(ConstStr255Param password, bool alreadyScrambled) const {
  if (password == nullptr) return true;
  Handle user = GetUserOrGroupRecord(fUserNumber);
  if (user == nullptr || UserIsDeleted(user)) return false;
  // Scrambling works in place, so it is done on a copy and the caller's string stays as it was.
  Str255 typed;
  std::memcpy(typed, password, size_t(password[0]) + 1);
  if (!alreadyScrambled) ScrambleBytes(typed + 1, typed[0], PasswordScrambleKey());
  return ComparePStringsBinary(typed, UserPassword(user)) == 0;
}

// The password must not be null, since its length byte is read at once. One longer than the
// record's field is refused before anything is changed.
bool VSecurityToken_Q7::SetPassword(ConstStr255Param password) {
  if (password[0] > kUserPasswordMax) return false;
  Handle user = GetUserOrGroupRecord(fUserNumber);
  if (user == nullptr) return true;
  Str255 scrambled;
  ScramblePassword(scrambled, password);
  UInt8* field = reinterpret_cast<UInt8*>(*user) + kUserPasswordOffset;
  // Clears the length byte and the whole text, so that a shorter new password leaves no tail of
  // the longer old one behind it.
  std::memset(field, 0, kUserPasswordMax + 1);
  std::memcpy(field, scrambled, size_t(scrambled[0]) + 1);
  // The new password is already in the record; a failed save changes neither that nor the answer.
  IgnoreError(SaveUsersAndGroupsThroughHook(), "the saver reports its own failure");
  IgnoreError(TouchStructurePrefsResource(), "the saver reports its own failure");
  return true;
}

// VSecurityProvider.

VSecurityProvider::~VSecurityProvider() = default;
// By default a provider keeps no account of logins and logouts; one that does overrides these.
void VSecurityProvider::RecordLogin(VSecurityToken* token) { (void)token; }
void VSecurityProvider::RecordLogout() {}

// VSecurityProvider_Q7.

VSecurityProvider_Q7::VSecurityProvider_Q7(bool newDatabase) {
  if (newDatabase) ResetUsersAndGroups();
}

// The lists are the program's, not the provider's: a token that a process
// still holds keeps its provider alive past the database's closing, and its
// late end must not empty the lists of the next database. The manager frees
// them when it uninstalls the provider.
VSecurityProvider_Q7::~VSecurityProvider_Q7() = default;

// Passwords count as off when there are no users or when the first user's password has length 0.
bool VSecurityProvider_Q7::PasswordsOff() const {
  const UsersAndGroupsState& lists = UsersAndGroups();
  return lists.main.users.empty() || UserPassword(lists.main.users[0])[0] == 0;
}

// The token starts with one reference, which passes to the caller. A null password skips the
// check, and then no user record is looked up here.
VSecurityToken* VSecurityProvider_Q7::NewToken(SInt16 userNumber, ConstStr255Param password,
                                               bool alreadyScrambled) {
  auto* token = new VSecurityToken_Q7(userNumber, this);
  if (password != nullptr && !token->CheckPassword(password, alreadyScrambled)) {
    // Gives up the only reference, which ends the token and its hold on this provider.
    token->Release();
    return nullptr;
  }
  return token;
}

bool VSecurityProvider_Q7::FindByName(ConstStr255Param name, SInt16* userNumber) const {
  return FindUserByName(name, userNumber);
}

// Both refusals come before the lookup, so a caller without the right gets kErrAccessRefused even
// for a number that has no record. The Administrator is refused for positive numbers.
OSErr VSecurityProvider_Q7::DeleteById(SInt16 userNumber) {
  if (!CurrentUserIsAdmin()) return kErrAccessRefused;
  if (GetCurrentUserID() == kAdministratorUser && userNumber > 0) return kErrAccessRefused;
  Handle user = GetUserOrGroupRecord(userNumber);
  if (user == nullptr) return kErrNoSuchUser;
  // The record stays in its place and only its state changes, so the other users keep their
  // positions in the list.
  platform::WriteBE32(*user + kUserStateOffset, UInt32(kDeletedUserState));
  IgnoreError(SaveUsersAndGroupsThroughHook(), "the saver reports its own failure");
  IgnoreError(TouchStructurePrefsResource(), "the saver reports its own failure");
  return noErr;
}

bool VSecurityProvider_Q7::IsValidId(SInt16 userNumber) const {
  Handle user = GetUserOrGroupRecord(userNumber);
  return user != nullptr && !UserIsDeleted(user);
}

// Counts the login and stamps the date in the user's record in memory; nothing is saved here. A
// token without a user record is passed over.
void VSecurityProvider_Q7::RecordLogin(VSecurityToken* token) {
  Handle user = token ? GetUserOrGroupRecord(token->GetUserNumber()) : nullptr;
  if (user == nullptr) return;
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  DateTimeRec today{};
  SecondsToDate(seconds, &today);
  UInt8* record = reinterpret_cast<UInt8*>(*user);
  // The count is 16 bits wide and goes from 65535 back to 0. The date follows as three 16-bit
  // words: day, month, year.
  platform::WriteBE16(record + kUserLoginCountOffset,
                      UInt16(platform::ReadBE16(record + kUserLoginCountOffset) + 1));
  platform::WriteBE16(record + kUserLoginDateOffset, UInt16(today.day));
  platform::WriteBE16(record + kUserLoginDateOffset + 2, UInt16(today.month));
  platform::WriteBE16(record + kUserLoginDateOffset + 4, UInt16(today.year));
}

// VSecurityManager.

VSecurityManager::~VSecurityManager() { UninstallSecurityProvider(); }

OSErr VSecurityManager::InstallProvider(bool newDatabase) {
  // The plug-in is loaded as for an existing database, its binding read: a
  // new structure has none yet, which reads as unbound.
  OSErr err = LoadPasswordPlugin(false);
  // The provider is installed even when loading the plug-in failed; the error is only passed on to
  // the caller.
  InstallProviderObject(new VSecurityProvider_Q7(newDatabase));
  return err;
}

// Takes over the caller's reference to the provider. The cached tokens were made by the old
// provider, so they go with it; tokens held by processes live on and keep the old provider alive.
void VSecurityManager::InstallProviderObject(VSecurityProvider* provider) {
  for (VSecurityToken* token : fCache) token->Release();
  fCache.clear();
  if (fProvider) fProvider->Release();
  fProvider = provider;
}

void VSecurityManager::UninstallSecurityProvider() {
  for (VSecurityToken* token : fCache) token->Release();
  fCache.clear();
  if (fProvider) {
    fProvider->Release();
    fProvider = nullptr;
    // Moving the stamp makes a surviving token rebuild its memberships.
    UserGroupTable none, noneSecond;
    // Puts empty lists in place of the current ones. This happens only if a provider was
    // installed, so a second call leaves the lists alone.
    ReplaceUsersAndGroups(&none, &noneSecond, true);
  }
  if (PasswordPluginLoaded()) ClosePasswordPlugin();
}

// Answers a token with a reference that the caller must release, or null. There is one cached
// token per user number, and a given password is checked on a cached token as well as on a new
// one.
VSecurityToken* VSecurityManager::GetToken(SInt16 userNumber, ConstStr255Param password,
                                           bool alreadyScrambled) {
  auto cached = std::find_if(fCache.begin(), fCache.end(), [&](VSecurityToken* token) {
    return token->GetUserNumber() == userNumber;
  });
  VSecurityToken* token = nullptr;
  if (cached != fCache.end()) {
    token = *cached;
    if (password != nullptr && !token->CheckPassword(password, alreadyScrambled)) return nullptr;
  } else {
    if (fProvider == nullptr) return nullptr;
    token = fProvider->NewToken(userNumber, password, alreadyScrambled);
    if (token == nullptr) return nullptr;
    fCache.push_back(token);  // the creation's reference is the cache's
  }
  // The caller's own reference: a new token now has two, one for the cache and one for the caller.
  token->Retain();
  return token;
}

// Null does not tell whether the name or the password was wrong. The caller releases the token it
// gets.
VSecurityToken* VSecurityManager::Authenticate(ConstStr255Param name, ConstStr255Param password,
                                               bool alreadyScrambled) {
  SInt16 number = -1;
  if (fProvider == nullptr || !fProvider->FindByName(name, &number)) return nullptr;
  return GetToken(number, password, alreadyScrambled);
}

// The process takes a reference of its own, so the caller still has to release the one it got from
// GetToken. A login is recorded on each success.
bool VSecurityManager::SetCurrentToken(VSecurityToken* token) {
  shell::taskuser* context = SecRunningContext();
  if (token == nullptr || context == nullptr) return false;
  // Retained before the old token is released, because both may be the same one: a count of 1 goes
  // to 2 and back to 1, where the other order would end the token first.
  token->Retain();
  if (context->securityToken) context->securityToken->Release();
  context->securityToken = token;
  if (fProvider) fProvider->RecordLogin(token);
  return true;
}

void VSecurityManager::Logout() {
  shell::taskuser* context = SecRunningContext();
  if (context == nullptr || context->securityToken == nullptr) return;
  IRefCountable* token = context->securityToken;
  // Cleared before the release, so the context never points at a token that has ended.
  context->securityToken = nullptr;
  token->Release();
  if (fProvider) fProvider->RecordLogout();
}

VSecurityToken* VSecurityManager::CurrentProcessToken() { return SecTokenOf(SecRunningContext()); }

// The order matters. The process's own token comes first; a client or web process without one is
// nobody (-1), even while passwords are off. Only then do passwords off, process 1's token and
// finally the Designer answer.
SInt16 VSecurityManager::GetCurrentUserID() const {
  const shell::taskuser* context = SecRunningContext();
  if (VSecurityToken* token = SecTokenOf(context)) return token->GetUserNumber();
  if (SecServesAPeerProcess(context)) return -1;
  if (fProvider && fProvider->PasswordsOff()) return kDesignerUser;
  if (VSecurityToken* first = SecFirstProcessToken()) return first->GetUserNumber();
  return kDesignerUser;
}

bool VSecurityManager::CurrentUserIsAdmin() const {
  const shell::taskuser* context = SecRunningContext();
  if (VSecurityToken* token = SecTokenOf(context)) return token->IsAdministrator();
  if (SecServesAPeerProcess(context)) return false;
  // Without an open database there are no users to check against, so a local process counts as an
  // administrator.
  if ((fProvider && fProvider->PasswordsOff()) || !shell::AppGlobals().databaseOpen) return true;
  VSecurityToken* first = SecFirstProcessToken();
  return first != nullptr && first->IsAdministrator();
}

// Neither passwords nor process 1 are asked: without a token, anything but a client or web process
// is the Designer.
bool VSecurityManager::CurrentUserIsDesigner() const {
  const shell::taskuser* context = SecRunningContext();
  if (VSecurityToken* token = SecTokenOf(context)) return token->IsDesigner();
  return !SecServesAPeerProcess(context);
}

SInt32 VSecurityManager::GetCurrentDefaultOwner() const {
  VSecurityToken* token = SecTokenOf(SecRunningContext());
  return token ? token->GetDefaultOwner() : 0;
}

bool VSecurityManager::FindByName(ConstStr255Param name, SInt16* userNumber) const {
  return fProvider != nullptr && fProvider->FindByName(name, userNumber);
}

// The null password gives the token without a check. As with GetToken, the caller releases it.
VSecurityToken* VSecurityManager::GetWebDefaultToken() {
  auto* user = CurrentSecurityManagerHooks().webDefaultUser;
  // No user number (0 or less) leaves the request as nobody, not as a user
  // the provider would make up.
  const SInt16 number = user ? user() : SInt16(0);
  return number > 0 ? GetToken(number, nullptr, false) : nullptr;
}

bool VSecurityManager::IsValidId(SInt16 userNumber) const {
  return fProvider != nullptr && fProvider->IsValidId(userNumber);
}

OSErr VSecurityManager::DeleteUser(SInt16 userNumber) {
  if (fProvider == nullptr) return -1;
  const OSErr err = fProvider->DeleteById(userNumber);
  if (err != noErr) return err;
  auto cached = std::find_if(fCache.begin(), fCache.end(), [&](VSecurityToken* token) {
    return token->GetUserNumber() == userNumber;
  });
  if (cached != fCache.end()) {
    VSecurityToken* token = *cached;
    // The cache would otherwise go on handing out the deleted user's token. The pointer is copied
    // first because erasing invalidates the iterator; processes that hold the token keep it until
    // they let go.
    fCache.erase(cached);
    token->Release();
  }
  return noErr;
}

VSecurityManager& SecurityManager() {
  SecSecurityManagerState& slot = SecSecurityManagerSlot();
  // Made on first use, and made anew if asked for after DeleteSecurityManager.
  if (slot.manager == nullptr) slot.manager = new VSecurityManager;
  return *slot.manager;
}

void DeleteSecurityManager() {
  SecSecurityManagerState& slot = SecSecurityManagerSlot();
  delete slot.manager;
  slot.manager = nullptr;
}

// Answers the one shared set by reference, so whoever fills in a hook changes it for the whole
// program.
SecurityManagerHooks& CurrentSecurityManagerHooks() {
  static SecurityManagerHooks hooks;
  return hooks;
}

// Without a provider the answer is false.
bool PasswordsOff() {
  VSecurityProvider* provider = SecurityManager().GetProvider();
  return provider != nullptr && provider->PasswordsOff();
}

SInt16 GetCurrentUserID() { return SecurityManager().GetCurrentUserID(); }
bool CurrentUserIsAdmin() { return SecurityManager().CurrentUserIsAdmin(); }
bool CurrentUserIsDesigner() { return SecurityManager().CurrentUserIsDesigner(); }

// SetCurrentToken already records a login with the provider, so calling this after it records
// another.
void RecordLogin() {
  VSecurityToken* token = VSecurityManager::CurrentProcessToken();
  if (VSecurityProvider* provider = SecurityManager().GetProvider(); provider && token)
    provider->RecordLogin(token);
}

bool SetPassword(ConstStr255Param password) {
  VSecurityToken* token = VSecurityManager::CurrentProcessToken();
  return token != nullptr && token->SetPassword(password);
}

// The password must not be null here, unlike in the token's own check, because its length byte is
// read for the copy.
bool CheckPassword(ConstStr255Param password, bool alreadyScrambled) {
  VSecurityToken* token = VSecurityManager::CurrentProcessToken();
  if (token == nullptr) return false;
  Str255 cut;
  std::memcpy(cut, password, size_t(password[0]) + 1);
  return token->CheckPassword(cut, alreadyScrambled);
}

bool CurrentUserBelongsToGroup(SInt16 accessGroup, VSecurityToken* token) {
  if (token == nullptr) token = SecTokenForMembership();
  // Without a token a process serving a client or a web request is nobody,
  // never the Designer.
  if (token == nullptr)
    return !SecServesAPeerProcess(shell::CurrentProcessRecord()) || accessGroup == 0;
  if (PasswordPluginLoaded()) {
    // While a plug-in is loaded, it decides instead of the token's bits. Its hooks answer 0 for
    // yes, and a hook that is not set grants nothing.
    const PasswordPluginHooks& plugin = CurrentPasswordPluginHooks();
    if (accessGroup == 0) return true;
    if (plugin.allRights && plugin.allRights(token->GetUserNumber()) == 0) return true;
    return plugin.membership && plugin.membership(GetCurrentUserID(), accessGroup) == 0;
  }
  return token->BelongsToGroup(accessGroup);
}

// Asks for a given process rather than the running one. If it has no token, it belongs to every
// group unless it serves a client or a web request.
bool ProcessUserBelongsToGroup(SInt16 accessGroup, SInt16 processNumber) {
  shell::taskuser* context = shell::GetContextAt(processNumber);
  if (context == nullptr) return false;
  VSecurityToken* token = SecTokenOf(context);
  if (token == nullptr) return !SecServesAPeerProcess(context);
  return CurrentUserBelongsToGroup(accessGroup, token);
}

// Without a design access group the answer is no for everyone. A plug-in's all-rights answer comes
// before the membership question.
bool CurrentUserHasDesignAccess() {
  SInt32 group = 0;
  if (!GetDesignAccessGroup(&group)) return false;
  if (PasswordPluginLoaded()) {
    auto* allRights = CurrentPasswordPluginHooks().allRights;
    if (allRights && allRights(GetCurrentUserID()) == 0) return true;
  }
  return CurrentUserBelongsToGroup(SInt16(group));
}
