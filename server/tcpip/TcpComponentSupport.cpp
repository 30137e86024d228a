// The component-wide state of the TCP/IP component, its settings, the ids of
// its objects, the address filter and the address objects of call type 7.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"
#include "server/tcpip/TcpComponent.h"
#include "shell/ServerSettings.h"

namespace server {

// The leading byte is the length: \x15 is 21, the number of characters after it. Change both
// together, since readers trust the prefix; a text beginning with a hex digit would also be
// swallowed into the escape.
const unsigned char kTcpComponentName[] = "\x15Open Tpt TCP/IP v2004";

namespace {

// What an id stands for. The entry does not own the object: dropping or replacing it frees
// nothing.
struct TcpObjectEntry {
  void* object = nullptr;
  TcpObjectKind kind = TcpObjectKind::kPeer;
};

// Everything the component holds outside a context, kept in one struct so that
// ResetTcpComponentForTests can clear it with a single assignment.
struct TcpComponentState {
  TcpComponentGlobals globals;
  TcpComponentSettings settings;
  std::unordered_map<TcpObjectId, TcpObjectEntry> objects;
  TcpObjectId lastId = 0;
  std::vector<TcpEndpoint*> keptListeners;
};

// Built on first use, so it does not depend on the order in which static objects start. A reset
// assigns into the same object, so references from TcpGlobals and TcpSettings stay valid and show
// the new values.
TcpComponentState& TcpState() {
  static TcpComponentState state;
  return state;
}

constexpr const char* kTcpMaxMessageSetting = "tcp-max-message-bytes";
constexpr const char* kTcpMaxChannelsSetting = "tcp-max-channels-per-peer";
constexpr const char* kTcpMaxPeersSetting = "tcp-max-peers";
constexpr const char* kTcpAllowanceSetting = "tcp-buffered-allowance";
constexpr const char* kTcpMergeSetting = "tcp-merge-reopened";
constexpr const char* kTcpBroadcastSetting = "tcp-broadcast-address";
constexpr const char* kTcpSecurePortSetting = "secure-client-server-port";
constexpr const char* kTcpCaFileSetting = "tls-ca-file";
constexpr const char* kTcpHandshakeTimeoutSetting = "tls-handshake-timeout";
constexpr const char* kTcpMinKeepaliveSetting = "tcp-min-keepalive-seconds";

// A positive count from the settings file; anything else keeps *value.
void ReadTcpCountSetting(const char* key, SInt32* value) {
  std::string text;
  if (!shell::GetServerSetting(key, &text)) return;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // The first test catches text without a leading number, the second trailing characters ("12x"
  // stops at the x). A number too large for long long comes back as its maximum, so the upper
  // limit refuses it too.
  if (end == text.c_str() || *end != '\0' || parsed <= 0 || parsed > 0x7FFFFFFF) {
    platform::Logf(platform::LogLevel::kWarning, "setting %s: \"%s\" is not a positive count", key,
                   text.c_str());
    return;
  }
  *value = SInt32(parsed);
}

}  // namespace

TcpComponentGlobals& TcpGlobals() { return TcpState().globals; }
TcpComponentSettings& TcpSettings() { return TcpState().settings; }

// Registers the keys with their help texts, then reads them into the component-wide settings. It
// runs at every initialise call and assigns only what the file gives, so a key that is absent
// leaves the earlier value standing.
void LoadTcpComponentSettings() {
  shell::RegisterServerSettingKey(kTcpMaxMessageSetting,
                                  "largest client/server message a client may announce, in bytes "
                                  "(default 67108864); a larger one ends its connection");
  shell::RegisterServerSettingKey(kTcpMaxChannelsSetting,
                                  "connections one client machine may open (default 256)");
  shell::RegisterServerSettingKey(kTcpMaxPeersSetting,
                                  "client machines connected at once (default: from the open-files "
                                  "limit); more are closed at once");
  shell::RegisterServerSettingKey(
      kTcpAllowanceSetting,
      "bytes a client machine may have buffered that no receive waits for (default 65536)");
  shell::RegisterServerSettingKey(
      kTcpMergeSetting,
      "yes: a client that reconnects from the same address takes over its older connections "
      "(trusted networks only; default no)");
  shell::RegisterServerSettingKey(
      kTcpBroadcastSetting,
      "IPv4 address that discovery queries and broadcast resolution go to (default "
      "255.255.255.255)");
  shell::RegisterServerSettingKey(
      kTcpSecurePortSetting,
      "port of a second client/server listener that speaks TLS only, beside the plain one "
      "(default: none)");
  shell::RegisterServerSettingKey(
      kTcpCaFileSetting,
      "CA file (PEM) that secure outgoing connections trust besides the system's store, for a "
      "private CA or a self-signed certificate (default: none)");
  shell::RegisterServerSettingKey(
      kTcpHandshakeTimeoutSetting,
      "seconds a client of a TLS listener has to finish its TLS handshake before it is "
      "closed (default 10)");
  shell::RegisterServerSettingKey(
      kTcpMinKeepaliveSetting,
      "shortest keepalive interval a client may announce, in seconds (default 1, at least 1); "
      "a shorter one is raised to it");
  TcpComponentSettings& settings = TcpSettings();
  ReadTcpCountSetting(kTcpMinKeepaliveSetting, &settings.minKeepaliveSeconds);
  ReadTcpCountSetting(kTcpMaxMessageSetting, &settings.maxMessageBytes);
  ReadTcpCountSetting(kTcpMaxChannelsSetting, &settings.maxChannelsPerPeer);
  ReadTcpCountSetting(kTcpMaxPeersSetting, &settings.maxPeers);
  ReadTcpCountSetting(kTcpAllowanceSetting, &settings.bufferedAllowance);
  ReadTcpCountSetting(kTcpHandshakeTimeoutSetting, &settings.tlsHandshakeSeconds);
  // Starts at 0 so that an absent or refused setting takes neither branch below and the port held
  // stays. The count reader admits more than a port can hold: 70000 passes it and is turned away
  // here.
  SInt32 securePort = 0;
  ReadTcpCountSetting(kTcpSecurePortSetting, &securePort);
  if (securePort > 0xFFFF)
    platform::Logf(platform::LogLevel::kWarning, "setting %s: %d is not a port",
                   kTcpSecurePortSetting, int(securePort));
  else if (securePort > 0)
    settings.secureClientServerPort = UInt16(securePort);
  std::string text;
  if (shell::GetServerSetting(kTcpCaFileSetting, &text)) settings.tlsCaFile = text;
  // Just the exact text "yes" turns merging on; another value that is set, "YES" included, turns
  // it off.
  if (shell::GetServerSetting(kTcpMergeSetting, &text)) settings.mergeReopened = text == "yes";
  if (shell::GetServerSetting(kTcpBroadcastSetting, &text)) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) == 1) {
      settings.broadcastAddress = ntohl(parsed.s_addr);
    } else {
      platform::Logf(platform::LogLevel::kWarning, "setting %s: \"%s\" is not an IPv4 address",
                     kTcpBroadcastSetting, text.c_str());
    }
  }
}

TcpObjectId RegisterTcpObject(void* object, TcpObjectKind kind) {
  TcpComponentState& state = TcpState();
  // Ids rise and wrap past 2^31 - 1 back to 1, skipping those still in use,
  // so a closed connection's id is not handed out again soon after.
  TcpObjectId id = state.lastId;
  do {
    // The limit is compared before adding, so the signed id never overflows. From a fresh state
    // lastId is 0 and the first id is 1, which keeps 0 free to mean failure.
    id = id >= 0x7FFFFFFF ? 1 : id + 1;
  } while (state.objects.count(id) != 0);
  try {
    state.objects.emplace(id, TcpObjectEntry{object, kind});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Moved on only after the insert succeeded; a call that ran out of memory uses up no id.
  state.lastId = id;
  return id;
}

// The kind is part of the lookup because all kinds share one id sequence: a channel's id passed
// where a peer is expected gives null instead of a pointer of the wrong type. An id already
// forgotten, or 0, gives null as well.
void* FindTcpObject(TcpObjectId id, TcpObjectKind kind) {
  const auto& objects = TcpState().objects;
  const auto found = objects.find(id);
  if (found == objects.end() || found->second.kind != kind) return nullptr;
  return found->second.object;
}

// Removes the entry alone; the object remains its owner's to release. An unknown id is ignored.
void ForgetTcpObject(TcpObjectId id) { TcpState().objects.erase(id); }

bool TcpGlobMatches(const char* pattern, const char* text) {
  // Greedy matching with one back-track point: the last "*" seen.
  const char* star = nullptr;
  // Where in the text the last star's run currently ends; it moves one character further at each
  // retry.
  const char* resume = nullptr;
  while (*text != '\0') {
    // Tested before the literal comparison, so a star in the pattern acts as a wildcard even where
    // the text holds a star.
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The text is used up, so only stars may have been left; a remaining "?" or literal still wants
  // a character.
  return *pattern == '\0';
}

bool TcpFilterAdmits(char* const* patterns, SInt32 count, const char* addressText) {
  // An absent or empty list admits everybody, unlike a list in which nothing matches.
  if (patterns == nullptr || count <= 0) return true;
  for (SInt32 i = 0; i < count; ++i) {
    const char* pattern = patterns[i];
    // An entry without a sign is skipped, not taken as admitting, so a list made up of such
    // entries refuses every address.
    if (pattern == nullptr || (pattern[0] != '+' && pattern[0] != '-')) continue;
    if (TcpGlobMatches(pattern + 1, addressText)) return pattern[0] == '+';
  }
  return false;
}

UInt32 TcpAddressHostOrder(const TcpAddress& address) {
  UInt32 networkOrder = 0;
  // Copied byte by byte because the address lies in a plain byte array, not in a UInt32.
  std::memcpy(&networkOrder, address.socketAddress + 4, 4);
  return ntohl(networkOrder);
}

TcpAddress* NewTcpAddress(UInt32 address, UInt16 port) {
  // The braces zero the whole struct, so bytes 8 to 15 of the socket address are 0. The caller
  // owns the result.
  auto* made = new (std::nothrow) TcpAddress{};
  if (made == nullptr) return nullptr;
  made->socketAddress[0] = 0;
  made->socketAddress[1] = UInt8(kTcpFamilyInet);
  // The port is kept twice: in network order inside the socket address (8080 is 0x1F90, stored as
  // 1F 90) and in host order in the port field. The two must agree.
  const UInt16 networkPort = htons(port);
  std::memcpy(made->socketAddress + 2, &networkPort, 2);
  const UInt32 networkAddress = htonl(address);
  std::memcpy(made->socketAddress + 4, &networkAddress, 4);
  made->port = port;
  made->protocol = UInt16(kTcpProtocolPlain);
  return made;
}

// The component takes charge of the listener here; the caller must no longer dispose of it. The
// watch is removed so that a client connecting later does not wake a server that would not accept
// it.
void KeepTcpListenerOpen(TcpEndpoint* listener) {
  UnwatchEndpoint(listener);
  TcpState().keptListeners.push_back(listener);
}

void ResetTcpComponentForTests() {
  // Before the assignment below, which drops the list and with it the last pointers to these
  // listeners.
  for (TcpEndpoint* listener : TcpState().keptListeners) DisposeTcpEndpoint(listener);
  // Ids start again from 1, so ids handed out earlier must no longer be in use.
  TcpState() = TcpComponentState{};
}

}  // namespace server
