// A connection for the HTTP client's tests: records what the client sends,
// answers with fixed reply bytes, and is installed as the exchange's opener
// for as long as the object lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/services/soap/HttpClient.h"
#include "server/services/soap/ScriptedHttpStream.h"

namespace server {

struct ScriptedHttpServer {
  // The replies of the connections made, in order; the last one serves
  // every further connection.
  std::vector<std::string> replies = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
  // What each connection was asked and given.
  struct Connection {
    std::string host;
    SInt32 port = 0;
    bool secure = false;
    std::string tlsHost;
    SInt32 timeout = 0;
    std::string sent;
    std::string tlsStartedFor;  // StartTls's host, empty when never called
    std::string sentBeforeTls;
    bool closed = false;
  };
  std::vector<Connection> connections;
  OSErr openError = noErr;

  ScriptedHttpServer() {
    HttpChannelOpenerForTests() = [this](const std::string& host, SInt32 port, bool secure,
                                         const std::string& tlsHost, SInt32 timeout,
                                         std::unique_ptr<HttpChannel>* channel) -> OSErr {
      if (openError != noErr) return openError;
      const size_t n = connections.size();
      Connection& opened = connections.emplace_back();
      opened.host = host;
      opened.port = port;
      opened.secure = secure;
      opened.tlsHost = tlsHost;
      opened.timeout = timeout;
      *channel = std::make_unique<Channel>(this, n, replies[std::min(n, replies.size() - 1)]);
      return noErr;
    };
  }
  ~ScriptedHttpServer() { HttpChannelOpenerForTests() = nullptr; }
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  const Connection& last() const { return connections.back(); }

 private:
  class Channel : public HttpChannel {
   public:
    Channel(ScriptedHttpServer* server, size_t index, const std::string& reply)
        : server_(server), index_(index), stream_(reply) {}
    OSErr Receive(void* buffer, SInt32* length) override { return stream_.Receive(buffer, length); }
    OSErr Send(const void* data, SInt32 length) override {
      Self().sent.append(static_cast<const char*>(data), size_t(length));
      return noErr;
    }
    OSErr StartTls(const std::string& host) override {
      Self().tlsStartedFor = host;
      Self().sentBeforeTls = Self().sent;
      Self().sent.clear();
      return noErr;
    }
    void Close() override { Self().closed = true; }

   private:
    Connection& Self() { return server_->connections[index_]; }
    ScriptedHttpServer* server_;
    size_t index_;
    ScriptedHttpStream stream_;
  };
};

}  // namespace server
