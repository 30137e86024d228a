/*
 * Sends an HTTP request over a network stream and keeps the reply, with a proxy and TLS where they
 * apply. One process-wide settings object is filled at startup, and the HTTP constructor reads it
 * to choose between a direct and a proxied connection. Headers gather in a string until
 * SendRequest puts them, after the request line, into the first buffer of the body pool. Exchange
 * then opens a channel, sets up a tunnel if needed, sends the pool and reads the reply. The
 * accessors serve that stored reply until the next exchange clears it.
 */
#include "server/services/soap/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "framework/system/PStrings.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/clients/NetComponentHost.h"
#include "server/services/soap/NetBufferPool.h"
#include "server/services/soap/SoapHelpers.h"
#include "shell/ServerSettings.h"

namespace server {

namespace {

constexpr const char* kHttpProxyKey = "http-proxy";
constexpr const char* kNoProxyKey = "no-proxy";
constexpr const char* kMaxReplyKey = "soap-client-max-reply";

// The comparison is exact, so the name must already be in lower case, as SetURL leaves it.
bool IsLoopbackName(const std::string& host) { return host == "localhost" || host == "127.0.0.1"; }

// Host names compare without regard to case: they are kept in lower case.
std::string LowerHostName(std::string_view text) {
  std::string host(text);
  // The cast keeps bytes above 127 from reaching tolower as negative numbers, for which its result
  // is undefined.
  for (char& c : host) c = char(std::tolower(UInt8(c)));
  return host;
}

// The value of a setting, else of an environment variable (either case).
bool SettingOrEnvironment(const char* key, const char* variable, std::string* value) {
  // The setting wins, then the variable as spelled, then its upper-case form: http_proxy before
  // HTTP_PROXY. A variable that is set but empty still counts as found, so a caller that needs a
  // value must test for an empty one.
  if (shell::GetServerSetting(key, value)) return true;
  const char* text = std::getenv(variable);
  if (text == nullptr) {
    std::string upper(variable);
    for (char& c : upper) c = char(std::toupper(UInt8(c)));
    text = std::getenv(upper.c_str());
  }
  if (text == nullptr) return false;
  *value = text;
  return true;
}

// One connection through the network host's outgoing streams.
class NetHttpChannel : public HttpChannel {
 public:
  // Takes over the address and the stream: Close gives both back, and the destructor calls it. A 0
  // in either one means there is nothing to release.
  NetHttpChannel(SInt16 component, intptr_t address, SInt32 connection)
      : component_(component), address_(address), connection_(connection) {}
  ~NetHttpChannel() override { Close(); }

  OSErr Receive(void* buffer, SInt32* length) override {
    return ReceiveStreamData(connection_, buffer, length, component_);
  }
  OSErr Send(const void* data, SInt32 length) override {
    return SendStreamData(connection_, data, length, component_);
  }
  // The stream was opened to the proxy: the certificate must name the host
  // the tunnel leads to.
  OSErr StartTls(const std::string& host) override {
    return MakeStreamSecure(connection_, host.c_str());
  }
  void Close() override {
    if (connection_ != 0) (void)CloseStreamConnection(connection_, component_);
    if (address_ != 0) (void)ReleaseNetAddress(address_, component_);
    // Zeroed so that a second Close does nothing: Exchange closes the channel itself and the
    // destructor then closes it again.
    connection_ = 0;
    address_ = 0;
  }

 private:
  SInt16 component_;
  intptr_t address_;
  SInt32 connection_;
};

// Sets *channel only when each step has succeeded; on an error the caller's pointer stays as it
// was.
OSErr OpenNetHttpChannel(const std::string& host, SInt32 port, bool secure,
                         const std::string& tlsHost, SInt32 timeout,
                         std::unique_ptr<HttpChannel>* channel) {
  const SInt16 component = FindNetComponentByKey(kNetBuiltInKey);
  if (component == 0) return 1;
  SetWebComponentNumber(component);
  // The network component takes host and port as one Pascal string, such as "myhost,443".
  const std::string text = host + "," + std::to_string(port);
  Str255 name;
  name[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(name + 1, text.data(), name[0]);
  intptr_t address = 0;
  OSErr err = CallNetComponentWithName(name, &address, component);
  if (err != noErr) return err;
  SInt32 connection = 0;
  SInt32 node = 0;
  // The certificate is checked against the URL's host name, never only
  // against the address it resolved to.
  err = OpenOutgoingStream(address, &connection, &node, secure, tlsHost.c_str());
  // The channel is made before the error is looked at, so that its destructor releases the
  // address, and a stream if there is one, on the early returns below. With the test first, a
  // failed open would leak the address.
  auto opened = std::make_unique<NetHttpChannel>(component, address, connection);
  if (err != noErr) return err;
  err = SetStreamTimeout(connection, timeout);
  if (err != noErr) return err;
  *channel = std::move(opened);
  return noErr;
}

}  // namespace

HttpClientSettings& CurrentHttpClientSettings() {
  static HttpClientSettings settings;
  return settings;
}

void ResetHttpClientSettings() { CurrentHttpClientSettings() = HttpClientSettings{}; }

// While this is empty, Exchange opens real network streams. A function stored here takes their
// place for the rest of the process, so whoever sets it must clear it again.
HttpChannelOpener& HttpChannelOpenerForTests() {
  static HttpChannelOpener opener;
  return opener;
}

// Empty pieces are kept and there is at least one piece: "a;;b" gives "a", "" and "b", and an
// empty text gives one empty piece. ReadInternetConfigProxy relies on this when it reads the first
// piece unchecked.
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    pieces.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// Returns 0 when a proxy is configured, otherwise 1 with the outputs left as they were. A value of
// "cache:3128/" gives the host "cache" and the port text "3128"; without a port the text is empty
// and the caller chooses. noProxy may be null when the list is not wanted.
SInt16 ReadInternetConfigProxy(std::string* portText, std::string* host,
                               std::vector<std::string>* noProxy) {
  std::string value;
  if (!SettingOrEnvironment(kHttpProxyKey, "http_proxy", &value) || value.empty()) return 1;
  constexpr std::string_view kScheme = "http://";
  // The scheme must go before the cut at the first slash, or its own slashes would end the value
  // and leave just "http:".
  const size_t scheme = value.find(kScheme);
  if (scheme != std::string::npos) value.erase(0, scheme + kScheme.size());
  // An environment proxy may end in "/".
  if (const size_t slash = value.find('/'); slash != std::string::npos) value.erase(slash);
  const std::vector<std::string> pieces = SplitText(value, ':');
  if (pieces[0].empty()) return 1;
  *host = pieces[0];
  portText->clear();
  if (pieces.size() > 1) *portText = pieces[1];
  if (noProxy != nullptr) {
    noProxy->clear();
    std::string list;
    if (SettingOrEnvironment(kNoProxyKey, "no_proxy", &list)) {
      std::replace(list.begin(), list.end(), ',', ';');
      for (std::string& pattern : SplitText(list, ';')) {
        // For a pattern of blanks alone the first erase removes everything. The second search then
        // finds nothing, and npos + 1 wraps to 0, which is valid on the empty string.
        pattern.erase(0, pattern.find_first_not_of(' '));
        pattern.erase(pattern.find_last_not_of(' ') + 1);
        if (!pattern.empty()) noProxy->push_back(LowerHostName(pattern));
      }
    }
  }
  return 0;
}

void ReadProxySettingsAtStartup() {
  shell::RegisterServerSettingKey(kHttpProxyKey,
                                  "proxy of the SOAP client: host[:port] (default: $http_proxy)");
  shell::RegisterServerSettingKey(kNoProxyKey,
                                  "hosts the SOAP client reaches directly: wildcard patterns "
                                  "separated by ',' or ';' (default: $no_proxy)");
  shell::RegisterServerSettingKey(kMaxReplyKey,
                                  "largest reply the SOAP client accepts, in bytes (default "
                                  "33554432)");
  HttpClientSettings& s = CurrentHttpClientSettings();
  s = HttpClientSettings{};
  // Set even when no proxy is found below; the HTTP constructor also asks for a proxy host that is
  // not empty.
  s.proxyEnabled = 1;
  std::string text;
  if (shell::GetServerSetting(kMaxReplyKey, &text)) {
    char* end = nullptr;
    const long long bytes = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be one positive decimal number. "10k" stops the parse at the "k", so the
    // default stays and a warning is logged.
    if (!text.empty() && *end == 0 && bytes > 0)
      s.maxReplyBytes = bytes;
    else
      platform::Logf(platform::LogLevel::kWarning, "%s: \"%s\" is not a byte count; %lld kept",
                     kMaxReplyKey, text.c_str(), static_cast<long long>(s.maxReplyBytes));
  }
  std::string portText;
  std::string host;
  if (ReadInternetConfigProxy(&portText, &host, &s.noProxy) != 0) return;
  s.proxyHost = LowerHostName(host);
  // Holds when the proxy setting names no port.
  s.proxyPort = 80;
  if (!portText.empty()) {
    Str255 port;
    port[0] = UInt8(std::min<size_t>(portText.size(), 255));
    std::memcpy(port + 1, portText.data(), port[0]);
    s.proxyPort = PStringToLong(port);
  }
  platform::Logf(platform::LogLevel::kInfo, "SOAP client proxy: %s:%d", s.proxyHost.c_str(),
                 int(s.proxyPort));
}

// ---- HTTP ----

HTTP::HTTP(const char* url, const char* contentType, bool addDate, bool keepAlive, bool addHost) {
  // Must come first: it fills host_, which the Host header and the proxy choice below use. A user
  // and password in the URL also make it add the Authorization header, ahead of the others.
  SetURL(url);
  OSErr err = AddHeader("User-Agent", "Q7 built-in SOAP Client");
  if (addDate) {
    Str255 date;
    MakeHttpDate(date, 0);
    const std::string text(reinterpret_cast<const char*>(date + 1), date[0]);
    err = AddHeader("Date", text.c_str());
  }
  if (contentType != nullptr) err = AddHeader("Content-Type", contentType);
  if (addHost) err = AddHeader("Host", host_.c_str());
  err = AddHeader("Connection", keepAlive ? "Keep-Alive" : "Close");
  (void)err;  // appending to a string cannot fail short of an exception
  const HttpClientSettings& s = CurrentHttpClientSettings();
  // The proxy is chosen once, at construction, so a later change of the settings does not redirect
  // an object that already exists.
  if (IsLoopbackName(host_) || s.proxyEnabled == 0 || s.proxyHost.empty()) return;
  if (!IsProxyExcluded(host_)) SetProxy(s.proxyHost, s.proxyPort);
}

HTTP::~HTTP() = default;

void HTTP::SetURL(const char* url) {
  host_.clear();
  path_.clear();
  std::string_view text(url ? url : "");
  // The scheme is found wherever it stands, letter case ignored.
  auto find = [&](std::string_view scheme) {
    auto it = std::search(text.begin(), text.end(), scheme.begin(), scheme.end(),
                          [](char a, char b) { return std::tolower(UInt8(a)) == b; });
    return it == text.end() ? std::string_view::npos : size_t(it - text.begin());
  };
  if (const size_t at = find("http://"); at != std::string_view::npos) {
    text.remove_prefix(at + 7);
  } else if (const size_t tls = find("https://"); tls != std::string_view::npos) {
    text.remove_prefix(tls + 8);
    secure_ = true;
    port_ = 443;
  }
  // The path is cut off before the rest is examined, so that an "@" or ":" inside it is not taken
  // for a user or a port.
  std::string_view hostPart = text;
  if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
    hostPart = text.substr(0, slash);
    path_ = std::string(text.substr(slash + 1));
  }
  // The user part goes before the port is looked for, since the colon between name and password
  // would otherwise be found first.
  if (const size_t at = hostPart.find('@'); at != std::string_view::npos) {
    const std::string_view user = hostPart.substr(0, at);
    hostPart.remove_prefix(at + 1);
    if (const size_t colon = user.find(':'); colon != std::string_view::npos) {
      const std::string name(user.substr(0, colon));
      const std::string password(user.substr(colon + 1));
      (void)SetBasicAuthorization(name.c_str(), password.c_str());
    }
  }
  if (const size_t colon = hostPart.find(':'); colon != std::string_view::npos) {
    port_ = std::atoi(std::string(hostPart.substr(colon + 1)).c_str());
    hostPart = hostPart.substr(0, colon);
  }
  host_ = LowerHostName(hostPart);
}

// Lines stay in the order they were added, and a name added twice stands twice. A null value gives
// an empty one.
OSErr HTTP::AddHeader(const char* name, const char* value) {
  requestHead_.append(name).append(": ").append(value ? value : "").append("\r\n");
  return noErr;
}

// Joins the two with a colon and encodes the pair in Base64: "a" and "b" make "a:b", sent as
// "Basic YTpi". Both handles are temporary and disposed of here.
SInt16 HTTP::SetBasicAuthorization(const char* user, const char* password) {
  std::string pair;
  if (user != nullptr) pair.append(user).append(":");
  if (password != nullptr) pair.append(password);
  Handle bytes = NewHandle(SInt32(pair.size()));
  if (bytes == nullptr) return 1;
  std::memcpy(*bytes, pair.data(), pair.size());
  Handle encoded = EncodeBase64Handle(bytes);
  DisposeHandle(bytes);
  if (encoded == nullptr) return 1;
  std::string value = "Basic ";
  // The codec breaks long texts into lines: a header value takes none.
  for (SInt32 i = 0; i < GetHandleSize(encoded); ++i) {
    const char c = (*encoded)[i];
    if (c != '\n' && c != '\r') value += c;
  }
  DisposeHandle(encoded);
  (void)AddHeader("Authorization", value.c_str());
  return user != nullptr ? 0 : 1;
}

void HTTP::SetProxy(const std::string& host, SInt32 port) {
  proxyHost_ = host;
  // Just the low 16 bits are kept, so the port lies between 0 and 65535; 65616 would become 80.
  proxyPort_ = port & 0xFFFF;
}

// One matching pattern is enough, and an empty list excludes nothing.
bool HTTP::IsProxyExcluded(const std::string& host) const {
  const auto& patterns = CurrentHttpClientSettings().noProxy;
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return WildcardMatch(host, LowerHostName(pattern));
  });
}

// The loopback test is repeated here because host_ or proxyHost_ may be set after the constructor
// has made its choice.
bool HTTP::GoesThroughProxy() const { return !proxyHost_.empty() && !IsLoopbackName(host_); }

// Method 1 is a POST, any other number a GET. A body pool with a first buffer must be in place
// even for a GET, because the request head travels in it; without one the result is -1.
OSErr HTTP::SendRequest(SInt16 method) {
  if (body_ == nullptr) return -1;
  // Measured before the head is put into the pool, or Content-Length would count the head as well.
  const SInt32 bodyLength = body_->GetTotalLength();
  HandleBuffer* head = body_->GetFirstBuffer();
  if (head == nullptr) return -1;
  std::string line = method == 1 ? "POST " : "GET ";
  // A proxy needs the full URL to know where a plain request goes. Through a tunnel the server
  // itself reads the line, so a secure request keeps the short path form.
  if (GoesThroughProxy() && !secure_) line += "http://" + host_ + ":" + std::to_string(port_);
  line += "/" + path_ + " HTTP/1.1\r\n" + requestHead_;
  if (method == 1 && bodyLength > 0)
    line += "Content-Length: " + std::to_string(bodyLength) + "\r\n\r\n";
  else
    line += "\r\n";
  const OSErr err = PutBufferBytes(head, line.data(), SInt32(line.size()));
  if (err != noErr) return err;
  return Exchange();
}

// Asks the proxy for a connection to the target, then starts TLS on that same stream. The CONNECT
// exchange itself is unencrypted, so it carries the target alone and none of the request's own
// headers.
OSErr HTTP::OpenTunnel(HttpChannel* channel) {
  const std::string target = host_ + ":" + std::to_string(port_);
  const std::string request = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n\r\n";
  OSErr err = channel->Send(request.data(), SInt32(request.size()));
  if (err != noErr) return err;
  SInt32 status = 0;
  err = ReadTunnelReply(*channel, &failureText_, &status);
  if (err != noErr) return err;
  // Anything but 200 leaves a connection without TLS: nothing meant for
  // the secure server may go over it.
  if (status != 200) return kHttpErrTunnelRefused;
  // After a refusal the text stays for the caller to report; with a 200 there is no failure to
  // describe.
  failureText_.clear();
  return channel->StartTls(host_);
}

OSErr HTTP::SendPool(HttpChannel* channel) {
  SInt32 length = 0;
  for (const UInt8* bytes = body_->First(&length); bytes != nullptr; bytes = body_->Next(&length)) {
    // An empty buffer is skipped and does not end the loop: the end of the pool is a null pointer,
    // not a length of 0.
    if (length == 0) continue;
    const OSErr err = channel->Send(bytes, length);
    if (err != noErr) return err;
  }
  return noErr;
}

OSErr HTTP::Exchange() {
  // The old reply is dropped first, so that after a failed attempt the accessors do not serve the
  // answer to an earlier request.
  replyHead_.clear();
  replyBody_.clear();
  hasReplyBody_ = false;
  failureText_.clear();
  const bool proxied = GoesThroughProxy();
  // A tunnel has to open in plain form, since TLS can start only after the proxy has accepted the
  // CONNECT. A direct secure connection asks for TLS as it opens.
  const bool tunnel = proxied && secure_;
  HttpChannelOpener opener = HttpChannelOpenerForTests();
  if (!opener) opener = OpenNetHttpChannel;
  std::unique_ptr<HttpChannel> channel;
  OSErr err = opener(proxied ? proxyHost_ : host_, proxied ? proxyPort_ : port_, secure_ && !tunnel,
                     host_, timeout_, &channel);
  if (err != noErr) return err;
  if (tunnel) err = OpenTunnel(channel.get());
  if (err == noErr) err = SendPool(channel.get());
  if (err == noErr) {
    HttpReply reply;
    err = ReadHttpReply(*channel, CurrentHttpClientSettings().maxReplyBytes, &reply);
    // Head and body are taken over before the error is returned, so whatever ReadHttpReply left in
    // them can still be read after a failure.
    replyHead_ = std::move(reply.head);
    replyBody_ = std::move(reply.body);
    hasReplyBody_ = !replyBody_.empty();
  }
  // The connection is closed on every path: an open outgoing stream keeps
  // the main loop idling the web component.
  channel->Close();
  return err;
}

// The pointer leads into the stored reply and is no copy: it is valid until the next exchange or
// the end of this object. An empty body gives null and 0.
SInt32 HTTP::GetBody(const char** data) const {
  *data = hasReplyBody_ ? replyBody_.data() : nullptr;
  return hasReplyBody_ ? SInt32(replyBody_.size()) : 0;
}

void HTTP::GetStatusLine(Str255 out) const {
  const std::string line = HttpStatusLineOfHead(replyHead_);
  out[0] = UInt8(line.size());
  std::memcpy(out + 1, line.data(), line.size());
}

// On success *value is a zero-terminated copy in a block from NewPtr, which the caller must
// release. On failure it is null, whether the header is absent or memory ran out.
bool HTTP::GetHeaderField(const char* name, char** value) const {
  *value = nullptr;
  Handle head = NewHandle(SInt32(replyHead_.size()));
  if (head == nullptr) return false;
  std::memcpy(*head, replyHead_.data(), replyHead_.size());
  Handle found = FindRawHeaderValue(name, head);
  DisposeHandle(head);
  if (found == nullptr) return false;
  const SInt32 size = GetHandleSize(found);
  *value = NewPtr(size + 1);
  if (*value != nullptr) {
    std::memcpy(*value, *found, size_t(size));
    (*value)[size] = 0;
  }
  DisposeHandle(found);
  return *value != nullptr;
}

}  // namespace server
