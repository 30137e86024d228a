/*
 * Keeps client machines registered by node and holds messages posted to a name until each
 * addressed machine has fetched its copy. A post compares its name with the registrations, stores
 * the bytes once with the list of matching nodes, and raises the waiting count of each; a fetch or
 * a removal clears the node's slot, and the message goes with its last slot. Everything lives in
 * one static state without a lock, so calls must not overlap. Waiting counts and target slots have
 * to change together, or the limit on waiting messages stops matching what is stored.
 */
#include "server/clients/ClientRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <string>

#include "framework/system/SortOrder.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "shell/ServerSettings.h"

namespace server {

namespace {

struct ClientRegistration {
  UInt8 body[kRegistrationBytes] = {};
  SInt32 node = 0;
  // Stored messages this node has yet to fetch. Posting compares it with maxWaitingMessages.
  SInt32 waiting = 0;
};

struct PostedClientMessage {
  std::vector<SInt32> targets;  // 0 once that target fetched it
  // Number of targets yet to fetch the message; at zero the message can be dropped.
  SInt32 remaining = 0;
  std::vector<UInt8> bytes;
};

struct ClientRegistryState {
  std::list<ClientRegistration> registrations;  // newest first
  std::list<PostedClientMessage> messages;      // newest first
  // Number of the last post, written into the message so that posts can be told apart.
  SInt32 serial = 0;
  ClientRegistryLimits limits;
};

ClientRegistryState& Registry() {
  static ClientRegistryState state;
  return state;
}

constexpr const char* kMaxRegistrationsSetting = "client-registry-max-registrations";
constexpr const char* kMaxWaitingSetting = "client-registry-max-waiting-messages";

void ReadRegistryCountSetting(const char* key, SInt32* value) {
  std::string text;
  if (!shell::GetServerSetting(key, &text)) return;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // The whole text has to be a number from 0 to 2147483647. An empty text, "12x" or -1 gives a
  // warning and leaves the limit as it was.
  if (end == text.c_str() || *end != '\0' || parsed < 0 || parsed > 0x7FFFFFFF) {
    platform::Logf(platform::LogLevel::kWarning, "setting %s: \"%s\" is not a count", key,
                   text.c_str());
    return;
  }
  *value = SInt32(parsed);
}

// A 32-byte length-prefixed field as a string of at most 31 characters, so
// that a length byte the client set too large reads nothing past the field.
void RegistryNameOf(const UInt8* field, Str255 out) {
  const UInt8 length = std::min<UInt8>(field[0], 31);
  out[0] = length;
  std::memcpy(out + 1, field + 1, length);
}

ClientRegistration* FindRegistration(SInt32 node) {
  for (ClientRegistration& r : Registry().registrations)
    if (r.node == node) return &r;
  return nullptr;
}

// Marks `message` fetched for `node`; answers true when no target remains.
bool MarkMessageFetched(PostedClientMessage& message, SInt32 node) {
  // With targets {5, 9} and remaining 2, node 5 leaves {0, 9} and 1, so the answer is false; node
  // 9 then leaves {0, 0} and 0, and the answer is true.
  for (SInt32& target : message.targets) {
    if (target != node) continue;
    target = 0;
    --message.remaining;
    break;
  }
  return message.remaining <= 0;
}

}  // namespace

ClientRegistryLimits& CurrentClientRegistryLimits() { return Registry().limits; }

void LoadClientRegistrySettings() {
  shell::RegisterServerSettingKey(
      kMaxRegistrationsSetting,
      "client machines registered under a name at once (default 1000); more are not registered");
  shell::RegisterServerSettingKey(kMaxWaitingSetting,
                                  "messages waiting for one registered client machine (default "
                                  "100); more are not kept for it");
  ClientRegistryLimits& limits = CurrentClientRegistryLimits();
  ReadRegistryCountSetting(kMaxRegistrationsSetting, &limits.maxRegistrations);
  ReadRegistryCountSetting(kMaxWaitingSetting, &limits.maxWaitingMessages);
}

RegistrationOutcome AddClientRegistration(SInt32 node, const UInt8* body) {
  ClientRegistryState& state = Registry();
  // Looked up before the limit, so a registered node gets this answer even when the registry is
  // full. Its earlier body is kept, and nodes stay unique in the list.
  if (FindRegistration(node) != nullptr) return RegistrationOutcome::kAlreadyRegistered;
  if (SInt32(state.registrations.size()) >= state.limits.maxRegistrations)
    return RegistrationOutcome::kNotMade;
  try {
    ClientRegistration made;
    std::memcpy(made.body, body, kRegistrationBytes);
    made.node = node;
    state.registrations.push_front(made);
  } catch (const std::bad_alloc&) {
    return RegistrationOutcome::kNotMade;
  }
  return RegistrationOutcome::kMade;
}

bool RemoveClientRegistration(SInt32 node) {
  ClientRegistryState& state = Registry();
  auto found = std::find_if(state.registrations.begin(), state.registrations.end(),
                            [node](const ClientRegistration& r) { return r.node == node; });
  if (found == state.registrations.end()) return false;
  // Fetched slots hold 0, so a search for node 0 would match them and lower remaining a second
  // time.
  if (node != 0)
    std::erase_if(state.messages, [node](PostedClientMessage& message) {
      const bool addressed =
          std::find(message.targets.begin(), message.targets.end(), node) != message.targets.end();
      // The test for addressed comes first, so messages for other machines are neither marked nor
      // erased.
      return addressed && MarkMessageFetched(message, node);
    });
  state.registrations.erase(found);
  return true;
}

std::vector<UInt8> ClientRegistrationList() {
  const auto& registrations = Registry().registrations;
  // A big-endian 16-bit count, then one entry per registration, newest first: the 32-byte name
  // field and, at offset 32, the waiting count.
  std::vector<UInt8> list(2 + kRegistrationListEntryBytes * registrations.size());
  platform::WriteBE16(list.data(), UInt16(registrations.size()));
  UInt8* at = list.data() + 2;
  for (const ClientRegistration& r : registrations) {
    std::memcpy(at, r.body + kRegistrationNameOffset, 32);
    platform::WriteBE32(at + 32, UInt32(r.waiting));
    at += kRegistrationListEntryBytes;
  }
  return list;
}

SInt32 PostClientMessage(const UInt8* message, SInt32 length) {
  ClientRegistryState& state = Registry();
  if (length < kClientMessageMinBytes) return 0;
  // Counted before the names are compared, so a post that finds no target uses up a number too.
  const SInt32 serial = ++state.serial;
  Str255 name;
  RegistryNameOf(message + kRegistrationNameOffset, name);
  PostedClientMessage posted;
  try {
    for (const ClientRegistration& r : state.registrations) {
      // A machine at its limit is passed over while others of the same name still get the message.
      // With a limit of 100, a count of 99 is accepted and 100 is not.
      if (r.waiting >= state.limits.maxWaitingMessages) continue;
      Str255 registered;
      RegistryNameOf(r.body + kRegistrationNameOffset, registered);
      if (ComparePStrings(registered, name) == 0) posted.targets.push_back(r.node);
    }
    if (posted.targets.empty()) return 0;
    posted.bytes.assign(message, message + length);
    state.messages.push_front(std::move(posted));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Counts are raised only now that the message is stored, so running out of memory above leaves
  // no registration waiting for a message that does not exist.
  PostedClientMessage& kept = state.messages.front();
  platform::WriteBE32(kept.bytes.data() + kClientMessageSerialOffset, UInt32(serial));
  kept.remaining = SInt32(kept.targets.size());
  // The lookup finds each node, because the targets were taken from the registrations just above.
  for (SInt32 node : kept.targets) ++FindRegistration(node)->waiting;
  return kept.remaining;
}

bool TakeClientMessage(SInt32 node, std::vector<UInt8>* message) {
  ClientRegistryState& state = Registry();
  if (node == 0) return false;  // 0 marks a fetched target slot
  // New messages go to the front, so walking backwards gives a machine its oldest message first.
  for (auto it = state.messages.rbegin(); it != state.messages.rend(); ++it) {
    if (std::find(it->targets.begin(), it->targets.end(), node) == it->targets.end()) continue;
    // The copy is made before any count or slot changes, so a failed allocation leaves the message
    // to be fetched later.
    try {
      *message = it->bytes;
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (ClientRegistration* r = FindRegistration(node)) --r->waiting;
    // The base of a reverse iterator points one element past it, so it is advanced first to erase
    // the message itself.
    if (MarkMessageFetched(*it, node)) state.messages.erase(std::next(it).base());
    return true;
  }
  return false;
}

// Keeps the serial and the limits, unlike ResetClientRegistry, so numbering goes on after a clear.
void ClearClientRegistryStore() {
  Registry().registrations.clear();
  Registry().messages.clear();
}

SInt32 ClientRegistrationCount() { return SInt32(Registry().registrations.size()); }
SInt32 ClientMessageCount() { return SInt32(Registry().messages.size()); }

SInt32 ClientRegistrationWaiting(SInt32 node) {
  const ClientRegistration* r = FindRegistration(node);
  // -1 means not registered, while 0 means registered with nothing waiting.
  return r != nullptr ? r->waiting : -1;
}

void ResetClientRegistry() { Registry() = ClientRegistryState{}; }

}  // namespace server
