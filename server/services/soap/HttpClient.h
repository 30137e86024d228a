// HTTP: one HTTP/1.1 request to a web server and its one reply, for the SOAP
// client. The caller builds the object from a URL, adds header lines,
// attaches the body as a Net_BufferPool whose first segment is left empty
// for the request line and head, sends it, then reads the status, the head's
// fields and the body. Connections are never reused: the SOAP client always
// says "Connection: Close".
//
// Every network wait goes through the network host's outgoing streams, so a
// process waiting for a reply yields to the others; while any outgoing
// stream is open the main loop idles the web component (the host's
// OutgoingStreamCount is the count of running exchanges).
//
// A proxy comes from the settings read once at start-up (http-proxy,
// no-proxy, else the http_proxy and no_proxy environment): "localhost",
// "127.0.0.1" and hosts matching a no-proxy pattern go direct. Through a
// proxy, http requests carry the absolute URL; https requests open a
// CONNECT tunnel first and start TLS inside it. A proxy that refuses the
// tunnel ends the exchange: nothing is ever sent in clear that was meant
// for TLS. Replies are capped (soap-client-max-reply) before anything is
// allocated for them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/VObject.h"
#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"
#include "server/services/soap/HttpReplyReader.h"

namespace server {

class Net_BufferPool;

// The HTTP client's process-wide settings: written by the start-up step,
// read by every exchange.
struct HttpClientSettings {
  UInt8 proxyEnabled = 0;  // 1 once start-up ran
  std::string proxyHost;   // empty: no proxy
  SInt32 proxyPort = 80;
  std::vector<std::string> noProxy;   // wildcard patterns
  SInt64 maxReplyBytes = 32LL << 20;  // soap-client-max-reply
};
HttpClientSettings& CurrentHttpClientSettings();
void ResetHttpClientSettings();

// The pieces of text between separators, in order; an empty piece stays an
// empty string in its place.
std::vector<std::string> SplitText(std::string_view text, char separator);

// The proxy the server's settings name: `http-proxy` (host and optional
// ":port", an "http://" prefix dropped) and `no-proxy` (patterns separated
// by ',' or ';'), else the environment's http_proxy and no_proxy. 0 with
// *host (and *portText when a port is given; empty pieces count as absent),
// 1 when no proxy is named.
SInt16 ReadInternetConfigProxy(std::string* portText, std::string* host,
                               std::vector<std::string>* noProxy);
// The start-up step: registers the keys, fills CurrentHttpClientSettings and
// logs the proxy in use.
void ReadProxySettingsAtStartup();

// One connection of an exchange: the reply side is an HttpStream.
class HttpChannel : public HttpStream {
 public:
  [[nodiscard]] virtual OSErr Send(const void* data, SInt32 length) = 0;
  // Starts TLS on the open connection, checking the certificate against
  // host.
  [[nodiscard]] virtual OSErr StartTls(const std::string& host) = 0;
  virtual void Close() = 0;
};

// Opens a channel to host:port, TLS from the start when secure (checked
// against tlsHost), with the time-out in seconds for every operation.
using HttpChannelOpener =
    std::function<OSErr(const std::string& host, SInt32 port, bool secure,
                        const std::string& tlsHost, SInt32 timeout, std::unique_ptr<HttpChannel>*)>;
// Tests install a scripted opener here; empty means the network host.
HttpChannelOpener& HttpChannelOpenerForTests();

class HTTP : public VObject {
 public:
  // Parses the URL (see SetURL), adds "User-Agent", "Date" (addDate),
  // "Content-Type" (when given), "Host" (addHost, the host alone) and
  // "Connection" ("Keep-Alive" or "Close"), then chooses the proxy.
  HTTP(const char* url, const char* contentType, bool addDate, bool keepAlive, bool addHost);
  ~HTTP() override;
  HTTP(const HTTP&) = delete;
  HTTP& operator=(const HTTP&) = delete;

  // "http://" or "https://" (443, secure), optional "user:password@"
  // (an Authorization line), host, optional ":port", then the path.
  void SetURL(const char* url);
  [[nodiscard]] OSErr AddHeader(const char* name, const char* value);
  // Appends "Authorization: Basic ..." of "user:password"; 1 without a user
  // (the line still goes out, as the password alone).
  SInt16 SetBasicAuthorization(const char* user, const char* password);
  // The pool stays the caller's; its first segment must be an empty buffer.
  void AttachBody(Net_BufferPool* pool) { body_ = pool; }
  void SetTimeout(SInt32 seconds) { timeout_ = seconds; }

  // 1 POST, 2 GET. -1 without a pool; a buffer error writing the head;
  // else the exchange's result.
  [[nodiscard]] OSErr SendRequest(SInt16 method);

  // The reply; the body stays the object's.
  SInt32 GetBody(const char** data) const;
  SInt32 GetStatusCode() const { return HttpStatusOfHead(replyHead_); }
  void GetStatusLine(Str255 out) const;
  // A new zero-terminated block (DisposePtr) with the field's value, null
  // when the head does not hold it. Answers true when found.
  bool GetHeaderField(const char* name, char** value) const;

  const std::string& host() const { return host_; }
  const std::string& path() const { return path_; }
  SInt32 port() const { return port_; }
  bool secure() const { return secure_; }
  const std::string& proxyHost() const { return proxyHost_; }
  SInt32 proxyPort() const { return proxyPort_; }
  const std::string& replyHead() const { return replyHead_; }
  // What the failure of the last exchange leaves to report beside the host
  // name: the proxy's status line when it refused the tunnel.
  const std::string& failureText() const { return failureText_; }

 protected:
  // Connects, sends the pool's segments and reads the reply.
  [[nodiscard]] virtual OSErr Exchange();

 private:
  void SetProxy(const std::string& host, SInt32 port);
  bool IsProxyExcluded(const std::string& host) const;
  bool GoesThroughProxy() const;
  [[nodiscard]] OSErr SendPool(HttpChannel* channel);
  [[nodiscard]] OSErr OpenTunnel(HttpChannel* channel);

  std::string requestHead_;
  std::string replyHead_;
  bool secure_ = false;
  Net_BufferPool* body_ = nullptr;
  std::string replyBody_;
  bool hasReplyBody_ = false;
  std::string host_;
  std::string path_;
  std::string proxyHost_;
  SInt32 proxyPort_ = 80;  // 1 to 65535: ports above 32767 are common
  SInt32 timeout_ = 120;
  SInt32 port_ = 80;
  std::string failureText_;
};

}  // namespace server
