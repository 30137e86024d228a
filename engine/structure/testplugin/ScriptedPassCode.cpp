// A password plug-in for tests: it answers each request as a script says
// and remembers every request it was sent. Built as a shared object that
// tests copy into a folder as "PassCode.ppc".
//
// The script is read from the environment variable Q7_PASSCODE_SCRIPT at
// every open request (and at the first request of any kind): lines
// separated by ';', each "<request> [key=value ...]". Keys that match the
// request: first=, second= (the block's fields as sent). Keys of the answer:
// result= (default 0), id= (the identifier, request 1), out= (the block's
// first field on return), name= and number= (request 6), reply= (request 8:
// the reply's bytes; "echo" sends the client's bytes back). The first line
// whose request and match keys fit answers; a request no line fits answers 1.
//
// Exported besides the entry: ScriptedPassCodeLog() (each request as
// "request:first:second", separated by spaces, since the last open) and
// ScriptedPassCodeOpenReplies() (replies of request 8 not yet released).
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/structure/PasswordPluginBlock.h"

namespace {

struct ScriptLine {
  int request = 0;
  bool matchFirst = false, matchSecond = false;
  long first = 0, second = 0;
  long result = 0, id = 0, out = 0, number = 0;
  bool hasOut = false, hasName = false, hasNumber = false, hasReply = false;
  std::string name, reply;
};

std::vector<ScriptLine> gScript;
bool gScriptRead = false;
std::string gLog;
int gOpenReplies = 0;

void ReadScript() {
  gScript.clear();
  gScriptRead = true;
  const char* text = std::getenv("Q7_PASSCODE_SCRIPT");
  std::stringstream lines(text ? text : "");
  std::string line;
  while (std::getline(lines, line, ';')) {
    std::stringstream words(line);
    ScriptLine s;
    if (!(words >> s.request)) continue;
    std::string word;
    while (words >> word) {
      const size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
      const long n = std::strtol(value.c_str(), nullptr, 0);
      if (key == "first")
        s.matchFirst = true, s.first = n;
      else if (key == "second")
        s.matchSecond = true, s.second = n;
      else if (key == "result")
        s.result = n;
      else if (key == "id")
        s.id = n;
      else if (key == "out")
        s.hasOut = true, s.out = n;
      else if (key == "name")
        s.hasName = true, s.name = value;
      else if (key == "number")
        s.hasNumber = true, s.number = n;
      else if (key == "reply")
        s.hasReply = true, s.reply = value;
    }
    gScript.push_back(s);
  }
}

const ScriptLine* Find(const PasswordPluginBlock* b) {
  for (const ScriptLine& s : gScript)
    if (s.request == b->request && (!s.matchFirst || s.first == b->first) &&
        (!s.matchSecond || s.second == b->second))
      return &s;
  return nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int16_t PassCodeEntry(PasswordPluginBlock* b) {
  if (b->request == kPasswordPluginOpen) gLog.clear();
  if (b->request == kPasswordPluginOpen || !gScriptRead) ReadScript();
  if (!gLog.empty()) gLog += ' ';
  gLog +=
      std::to_string(b->request) + ":" + std::to_string(b->first) + ":" + std::to_string(b->second);
  if (b->request == kPasswordPluginReleaseReply) {
    if (b->secondData) {
      std::free(b->secondData);
      --gOpenReplies;
    }
    return 0;
  }
  const ScriptLine* s = Find(b);
  if (!s) return 1;
  if (b->request == kPasswordPluginOpen) b->identifier = int32_t(s->id);
  if (s->hasOut) b->first = int16_t(s->out);
  if (b->request == kPasswordPluginReadEntry) {
    if (s->hasName && b->firstData) {
      unsigned char* name = static_cast<unsigned char*>(b->firstData);
      const size_t n = s->name.size() > 255 ? 255 : s->name.size();
      name[0] = static_cast<unsigned char>(n);
      std::memcpy(name + 1, s->name.data(), n);
    }
    if (s->hasNumber && b->secondData) *static_cast<int16_t*>(b->secondData) = int16_t(s->number);
  }
  if (b->request == kPasswordPluginClientMessage && s->hasReply) {
    const bool echo = s->reply == "echo";
    const size_t n = echo ? size_t(b->first > 0 ? b->first : 0) : s->reply.size();
    void* reply = std::malloc(n ? n : 1);
    std::memcpy(reply, echo ? b->firstData : s->reply.data(), n);
    b->second = int16_t(n);
    b->secondData = reply;
    ++gOpenReplies;
  }
  return int16_t(s->result);
}

extern "C" __attribute__((visibility("default"))) const char* ScriptedPassCodeLog() {
  return gLog.c_str();
}

extern "C" __attribute__((visibility("default"))) int ScriptedPassCodeOpenReplies() {
  return gOpenReplies;
}
