/*
 * Keeps the contextual session records and runs the hand-over between web processes and session
 * processes. The records sit in one static pool together with the settings and the replaceable
 * hooks, and an ended record is reused only when no waiter is counted on it. A request looks its
 * record up by process number, takes the holder field, hands work over through command, busy and
 * asleep, then gives the record back. The waits share one loop that yields until a flag is 0, so
 * code that goes on after a wait checks live and ending again.
 */
#include "server/web/protocol/WebSessions.h"

#include <sys/random.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/protocol/StatusPages.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

constexpr const char* kBindAddressKey = "web-session-bind-address";
constexpr const char* kMaxSessionsKey = "web-max-sessions";
constexpr const char* kMaxSessionsPerAddressKey = "web-max-sessions-per-address";
constexpr SInt16 kStalePage = 44;

// The pool: every record ever made, reused once ended and unwatched.
struct SessionPool {
  // unique_ptr keeps each record at one address while the vector grows; the session pointers
  // handed out and the flag addresses being waited on depend on that.
  std::vector<std::unique_ptr<WebSession>> records;
  WebSessionHooks hooks;
  WebSessionSettings settings;
};
SessionPool& Pool() {
  static SessionPool pool;
  return pool;
}

// An ended record keeps its key but fails the live test, so the key may be drawn again.
bool KeyInUse(SInt32 key) { return FindSessionByKey(key) != nullptr; }

// pageBuffer is only dropped, while the handles and postedBody are disposed as the record's own.
// The handles must be nulled because a record ended by EndSessionRecord passes here again in
// ResetWebSessionsForTests.
void DisposeWork(WebSession& s) {
  if (s.parameters != nullptr) DisposeHandle(s.parameters);
  s.parameters = nullptr;
  s.parameterCount = 0;
  if (s.url != nullptr) DisposeHandle(s.url);
  s.url = nullptr;
  s.pageBuffer = nullptr;
  DisposeHandleBuffer(&s.postedBody);
}

// The running process's context slot; 0 on the main fiber.
SInt16 RunningSlot() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr ? self->slot : 0;
}

}  // namespace

SInt32 SystemRandomKey() {
  SInt32 value = 0;
  // A short read counts as a failure too, so a partly filled number is not used; DrawSessionKey
  // answers the 0 with another draw.
  if (getrandom(&value, sizeof value, 0) != SInt32(sizeof value)) {
    return 0;
  }
  return value;
}

WebSessionSettings& CurrentWebSessionSettings() { return Pool().settings; }
WebSessionHooks& CurrentWebSessionHooks() { return Pool().hooks; }

void RegisterWebSessionSettingKeys() {
  shell::RegisterServerSettingKey(kBindAddressKey,
                                  "no: a contextual session answers any address, not only the "
                                  "one that opened it (default yes)");
  shell::RegisterServerSettingKey(kMaxSessionsKey,
                                  "most contextual sessions alive at once (default 100)");
  shell::RegisterServerSettingKey(kMaxSessionsPerAddressKey,
                                  "most contextual sessions one address may hold (default 16)");
}

void ReadWebSessionSettings() {
  RegisterWebSessionSettingKeys();
  WebSessionSettings& s = Pool().settings;
  // Starting from the defaults makes a key taken out of the settings file lose its effect at the
  // next read.
  s = WebSessionSettings{};
  std::string text;
  if (shell::GetServerSetting(kBindAddressKey, &text)) {
    if (text == "no")
      s.bindAddress = false;
    else if (text != "yes")
      platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is neither yes nor no; yes is kept",
                     kBindAddressKey, text.c_str());
  }
  if (shell::GetServerSetting(kMaxSessionsKey, &text)) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be the number: "20x" leaves end at the x, and an empty text leaves end
    // at the start. A number too large for a long comes back as the largest long and fails the
    // upper limit.
    if (end != text.c_str() && *end == 0 && value >= 1 && value <= 32000)
      s.maxSessions = SInt32(value);
    else
      platform::Logf(platform::LogLevel::kError,
                     "%s: \"%s\" is no count from 1 to 32000; %d is kept", kMaxSessionsKey,
                     text.c_str(), int(s.maxSessions));
  }
  if (shell::GetServerSetting(kMaxSessionsPerAddressKey, &text)) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() && *end == 0 && value >= 1 && value <= 32000)
      s.maxSessionsPerAddress = SInt32(value);
    else
      platform::Logf(platform::LogLevel::kError,
                     "%s: \"%s\" is no count from 1 to 32000; %d is kept",
                     kMaxSessionsPerAddressKey, text.c_str(), int(s.maxSessionsPerAddress));
  }
  if (!s.bindAddress)
    platform::Log(platform::LogLevel::kWarning,
                  "contextual sessions answer every address (web-session-bind-address = no)");
}

SInt32 DrawSessionKey() {
  SInt32 (*draw)() = Pool().hooks.drawKey;
  // A bounded number of draws: a source that keeps failing gives no key.
  for (int tries = 0; tries < 1000; ++tries) {
    SInt32 key = draw();
    // Clearing the top bit makes the draw positive: 0x80000005 becomes 5 and -2 becomes
    // 0x7FFFFFFE, while 0x80000000 becomes 0 and is drawn again.
    key &= 0x7FFFFFFF;
    if (key != 0 && key != -2 && !KeyInUse(key)) return key;
  }
  return 0;
}

WebSession* NewSessionRecord(SInt16 process) {
  // The key is drawn before a record is picked, so a failure leaves the pool as it was.
  const SInt32 key = DrawSessionKey();
  if (key == 0) {
    platform::Log(platform::LogLevel::kError, "no session key could be drawn");
    return nullptr;
  }
  SessionPool& pool = Pool();
  WebSession* record = nullptr;
  for (auto& r : pool.records)
    if (!r->live && r->waiters == 0) {
      record = r.get();
      break;
    }
  if (record == nullptr) {
    pool.records.push_back(std::make_unique<WebSession>());
    record = pool.records.back().get();
  }
  *record = WebSession{};
  record->process = process;
  record->key = key;
  record->live = true;
  record->start = 1;
  record->started = 1;
  return record;
}

WebSession* FindSessionByKey(SInt32 key) {
  for (auto& r : Pool().records)
    if (r->live && r->key == key) return r.get();
  return nullptr;
}

WebSession* FindSessionOfProcess(SInt16 process) {
  // 0 marks ended records and is also what RunningSlot gives on the main fiber, so CurrentSession
  // is null there.
  if (process <= 0) return nullptr;
  for (auto& r : Pool().records)
    if (r->live && r->process == process) return r.get();
  return nullptr;
}

WebSession* CurrentSession() { return FindSessionOfProcess(RunningSlot()); }

void EndSessionRecord(WebSession* session) {
  // A second call stops here, so the work is disposed once.
  if (session == nullptr || !session->live) return;
  session->live = false;
  session->ending = true;
  session->process = 0;
  // Whoever waits on the record goes on and finds it ended.
  session->busy = session->start = session->asleep = session->started = 0;
  DisposeWork(*session);
}

SInt32 CountLiveSessions() {
  SInt32 n = 0;
  for (auto& r : Pool().records) n += r->live ? 1 : 0;
  return n;
}

SInt32 CountLiveSessionsOf(SInt32 address) {
  SInt32 n = 0;
  for (auto& r : Pool().records) n += r->live && r->openerAddress == address ? 1 : 0;
  return n;
}

SInt32 EndAllWebSessions() {
  SInt32 live = 0;
  for (auto& r : Pool().records) {
    if (!r->live) continue;
    ++live;
    // This only asks: the record stays live, and counted, until EndSessionRecord runs for it.
    r->ending = r->closing = true;
    r->asleep = 0;
    shell::taskuser* ctx = shell::GetContextAt(r->process);
    if (ctx == nullptr) continue;
    ctx->abortRequested = 1;
    if (ctx->processNumber > 0) {
      // A waiting process may have both a delay and a wait flag set, as WaitOnSessionFlag does
      // with a limit, so both are cleared; once it runs, it sees abortRequested and stops waiting.
      shell::DelayProcess(ctx->processNumber, 0);
      shell::ClearOtherProcessWaitFlag(ctx->processNumber);
    }
  }
  return live;
}

void ResetWebSessionsForTests() {
  // The handles are raw, so clearing the vector alone would lose them. Records go whatever their
  // waiters count, so no process may still be using one.
  for (auto& r : Pool().records) DisposeWork(*r);
  Pool().records.clear();
  Pool().hooks = WebSessionHooks{};
  Pool().settings = WebSessionSettings{};
}

SInt32 FindSessionProcess(SInt32 key) {
  if (key == -2) return -2;
  const WebSession* s = FindSessionByKey(key);
  return s != nullptr ? s->process : 0;
}

bool WaitOnSessionFlag(SInt16* flag, SInt32 ticks) {
  const SInt16 me = shell::GetCurrentProcessNumber();
  shell::taskuser* self = shell::CurrentProcessRecord();
  const UInt32 startTick = TickCount();
  while (*flag != 0) {
    if (self != nullptr && self->abortRequested) return false;
    SInt32 left = 0;
    if (ticks > 0) {
      // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
      // is 32 ticks.
      left = ticks - SInt32(TickCount() - startTick);
      if (left <= 0) return false;
    }
    // The wait flag and the delay are set for one yield and withdrawn before the next test, so
    // neither outlives this call.
    shell::SetProcessWaitFlag(flag);
    if (left > 0) shell::DelayProcess(me, left);
    shell::YieldProcess();
    shell::SetProcessWaitFlag(nullptr);
    if (left > 0) shell::DelayProcess(me, 0);
  }
  return true;
}

SInt16 WaitForSession(WebTaskFields& web, SInt32 index) {
  if (index == -2 || index == 0) return 0;
  WebSession* s = FindSessionOfProcess(SInt16(index));
  if (s == nullptr) return -1;
  const SInt16 me = RunningSlot();
  // A process that already holds the session passes without waiting. Holds are not counted, so one
  // ReleaseSession frees it.
  if (s->holder != 0 && s->holder != me) {
    ++s->waiters;
    const bool freed = WaitOnSessionFlag(&s->holder, kSessionHoldWaitTicks);
    --s->waiters;
    if (!freed) return -1;
  }
  // The session may have ended or been told to end during the wait; the waiters count kept the
  // record from being reused meanwhile.
  if (!s->live || s->ending) return -1;
  s->holder = me;
  s->holderFields = &web;
  return 1;
}

void ReleaseSession(WebTaskFields& web, SInt32 index) {
  WebSession* s = FindSessionOfProcess(SInt16(index));
  if (s == nullptr || s->holder != RunningSlot()) return;
  s->holder = 0;
  s->holderFields = nullptr;
  (void)web;
  shell::YieldIfSliceExpired();
}

void ReleaseSessionsHeldBy(const WebTaskFields* web) {
  // Matching by the fields also reaches ended records, which ReleaseSession can no longer find by
  // process number.
  for (auto& r : Pool().records)
    if (r->holderFields == web) {
      r->holder = 0;
      r->holderFields = nullptr;
    }
}

bool HandSessionCommand(WebSession& session, SInt16 command) {
  // The count covers both waits and the last read of live, so the record cannot pass to a new
  // session in between.
  ++session.waiters;
  // A waiter asked to end hands nothing over: the session may still be busy.
  const bool alive = WaitOnSessionFlag(&session.busy, 0) && session.live && !session.ending;
  if (alive) {
    session.command = command;
    session.asleep = 0;
    session.busy = 1;
    (void)WaitOnSessionFlag(&session.busy, 0);
  }
  --session.waiters;
  return alive && session.live;
}

void PostSessionCommandNoWait(WebSession& session, SInt16 command) {
  // Nothing is queued: a command still waiting in the record is overwritten.
  if (!session.live || session.ending) return;
  session.command = command;
  session.busy = 1;
  session.asleep = 0;
}

std::string SessionSuffixText(const WebTaskFields& web) {
  return std::to_string(web.sessionKey) + "." + std::to_string(web.pageCounter);
}

std::string SessionSuffix(const WebTaskFields& web) { return "/%23%23" + SessionSuffixText(web); }

bool CheckPageCounter(WebTaskFields& web, bool resyncAllowed) {
  if (web.sessionIndex == -2) return true;
  WebSession* s = FindSessionOfProcess(SInt16(web.sessionIndex));
  if (s == nullptr) return true;
  // With both counters at 7, both become 8. With resync allowed, oldestAccepted 5 and the session
  // at 9, a URL counter of 6 makes both 10; an oldestAccepted of -1 turns this second way off.
  if (web.pageCounter == s->pageCounter) {
    web.pageCounter = ++s->pageCounter;
    return true;
  }
  if (resyncAllowed && s->oldestAccepted != -1 && web.pageCounter >= s->oldestAccepted) {
    web.pageCounter = ++s->pageCounter;
    return true;
  }
  (void)SendStatusPage(web, kStalePage);
  return false;
}

}  // namespace server
