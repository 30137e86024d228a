#include "server/clients/ClientReplies.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/cache/CacheJournal.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientProcess.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

namespace server {

namespace {

constexpr SInt32 kReplyHeaderBytes = 6;
constexpr SInt32 kEnableNoticesValue = -4444;
constexpr SInt16 kProtocolCheckAnswer = -32000;
constexpr UInt32 kFieldDefinitionsType = 'FIQ7';
constexpr UInt8 kResourceChangedKind = 1;
constexpr UInt8 kTrailerKind = 4;

void WriteReplyHeader(UInt8 (&header)[kReplyHeaderBytes], SInt16 word, SInt32 length) {
  platform::WriteBE16(header, UInt16(word));
  platform::WriteBE32(header + 2, UInt32(length));
}

void AppendNoticeBytes(std::vector<UInt8>* out, const ClientNotice& notice) {
  UInt8 entry[kClientNoticeBytes];
  platform::WriteBE32(entry, notice.objectId);
  platform::WriteBE16(entry + 4, UInt16(notice.secondId));
  platform::WriteBE32(entry + 6, notice.fileStamp);
  entry[10] = notice.kind;
  entry[11] = notice.reserved;
  out->insert(out->end(), entry, entry + kClientNoticeBytes);
}

// The sends of one reply on the running process's connection. After a send
// fails the connection is lost and nothing more goes out. A send that ended
// on a lost connection may leave the component holding the data, so the
// connection is closed (which waits for the component to let go) before any
// buffer of the reply, the caller's included, is given back.
class ReplySender {
 public:
  explicit ReplySender(shell::taskuser* self) : self_(self) {}
  ~ReplySender() {
    if (!failed_) return;
    IgnoreError(CloseClientConnection(self_->connectionRef, self_->clientNumber),
                "the connection is lost already; closing only frees the reply's buffers");
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;

  bool Failed() const { return failed_; }

  // A whole message, or the end of one.
  bool Send(const void* data, SInt32 length) {
    if (failed_) return false;
    return Note(SendClientData(self_->connectionRef, data, length, self_->clientNumber), true);
  }
  // A short part that leaves with the next send. Its failure suppresses
  // only what it heads.
  bool SendHead(const void* data, SInt32 length) {
    if (failed_) return false;
    return Note(SendClientDataContinued(self_->connectionRef, data, length, self_->clientNumber),
                false);
  }

 private:
  bool Note(OSErr err, bool fatal) {
    LastNetworkError = err;
    if (err == noErr) return true;
    if (fatal) failed_ = true;
    return false;
  }

  shell::taskuser* self_;
  bool failed_ = false;
};

// Kind 4: the shut-down countdown, once per client machine.
void SendShutdownNotice(shell::taskuser* self, ReplySender* sender) {
  if (self->apiConnection || !self->shutdownNoticePending) return;
  UInt8 header[kReplyHeaderBytes];
  WriteReplyHeader(header, kShutdownNoticeKind, self->shutdownNoticeSeconds);
  sender->Send(header, kReplyHeaderBytes);
  // The group is looked up again: the send may have let other processes
  // run, and groups move when one of them empties.
  if (ClientGroupEntry* group =
          ClientGroupAt(FindClientGroupOfProcess(shell::GetCurrentProcessNumber()))) {
    for (const SInt16 member : group->members)
      if (shell::taskuser* context = shell::GetProcessContext(member))
        context->shutdownNoticePending = 0;
  }
  self->shutdownNoticePending = 0;
}

// Kind 3: the queued change notices with their trailer.
void SendChangeNotices(shell::taskuser* self, ReplySender* sender) {
  ClientGroupEntry* group =
      ClientGroupAt(FindClientGroupOfProcess(shell::GetCurrentProcessNumber()));
  if (group == nullptr || group->notices.empty() || !group->noticesEnabled) return;
  // Taken out of the group before anything is sent: notices queued while
  // the send waits start a new list and go with the next reply.
  std::vector<ClientNotice> notices = std::exchange(group->notices, {});
  if (self->apiConnection) return;
  UInt32 now = 0;
  ::GetDateTime(&now);
  ClientNotice trailer;
  trailer.objectId = now;
  trailer.fileStamp = notices.front().fileStamp;
  trailer.kind = kTrailerKind;
  std::vector<UInt8> bytes;
  bytes.reserve((notices.size() + 1) * kClientNoticeBytes);
  for (const ClientNotice& notice : notices) AppendNoticeBytes(&bytes, notice);
  AppendNoticeBytes(&bytes, trailer);
  UInt8 header[kReplyHeaderBytes];
  WriteReplyHeader(header, kNoticeMessageKind, SInt32(bytes.size()));
  if (sender->SendHead(header, kReplyHeaderBytes)) sender->Send(bytes.data(), SInt32(bytes.size()));
}

// Kind 5: the pending data records.
void SendPendingData(shell::taskuser* self, ReplySender* sender) {
  ClientGroupEntry* group =
      ClientGroupAt(FindClientGroupOfProcess(shell::GetCurrentProcessNumber()));
  if (group == nullptr || group->pendingData.empty() || !group->noticesEnabled) return;
  std::vector<UInt8> data = std::exchange(group->pendingData, {});
  if (self->apiConnection) return;
  UInt8 header[kReplyHeaderBytes];
  WriteReplyHeader(header, kPendingDataKind, SInt32(data.size()));
  if (sender->SendHead(header, kReplyHeaderBytes)) sender->Send(data.data(), SInt32(data.size()));
}

// True when SendShutdownNotice, SendChangeNotices or SendPendingData has
// anything to do for the running process of `group` (null: it has none).
bool NoticesOwed(const shell::taskuser& self, const ClientGroupEntry* group) {
  if (group == nullptr) return false;
  if (self.shutdownNoticePending && !self.apiConnection) return true;
  return group->noticesEnabled && (!group->notices.empty() || !group->pendingData.empty());
}

// FNV-1a: the same text always gives the same stamp, in every run.
UInt32 StampOfText(const std::string& text) {
  UInt32 hash = 2166136261u;
  for (const char c : text) {
    hash ^= UInt8(c);
    hash *= 16777619u;
  }
  return hash;
}

// Requests refused one after another for one cause (a full disk refuses
// every save) are said once: the first in full, the rest counted, and the
// count said when a reply is durable again, or once a minute while they go on.
constexpr UInt32 kRefusalSummaryTicks = 60 * 60;
struct DurabilityRefusals {
  OSErr error = noErr;
  UInt64 more = 0;
  UInt32 countedSince = 0;
};
DurabilityRefusals gRefusals;

std::string RefusalCause(OSErr error) {
  return "error " + std::to_string(error) + (error == dskFulErr ? ": the disk is full" : "");
}

void SayCountedRefusals(const char* until) {
  if (gRefusals.more == 0) return;
  platform::Logf(platform::LogLevel::kError,
                 "%llu more request(s) refused%s: their changes could not be made durable (%s)",
                 static_cast<unsigned long long>(gRefusals.more), until,
                 RefusalCause(gRefusals.error).c_str());
  gRefusals.more = 0;
  gRefusals.countedSince = TickCount();
}

void NoteDurability(OSErr durable, SInt16 request) {
  if (durable == noErr) {
    if (gRefusals.error == noErr) return;
    SayCountedRefusals(" before this reply was durable again");
    gRefusals = DurabilityRefusals{};
    return;
  }
  if (durable != gRefusals.error) {
    SayCountedRefusals("");
    platform::Logf(platform::LogLevel::kError,
                   "request %d: its changes could not be made durable (%s); the requests refused "
                   "so after it are counted",
                   request, RefusalCause(durable).c_str());
    gRefusals = DurabilityRefusals{durable, 0, TickCount()};
    return;
  }
  ++gRefusals.more;
  if (TickCount() - gRefusals.countedSince >= kRefusalSummaryTicks)
    SayCountedRefusals(" in the last minute");
}

}  // namespace

void ResetDurabilityRefusalsForTests() { gRefusals = DurabilityRefusals{}; }

OSErr WaitForRunningProcessDurable(SInt16 request) {
  const OSErr durable = WaitForDurableCommit(RunningProcessLastCommit());
  NoteDurability(durable, request);
  return durable;
}

SInt16 ReplyErrorWord(SInt16 error) {
  if (error < kNoticeMessageKind || error > kPendingDataKind) return error;
  return SInt16(-30000 - error);
}

void SendClientReply(const void* data, SInt32 length, SInt16 error) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) {
    platform::Log(platform::LogLevel::kError, "a reply was sent outside a client process");
    return;
  }
  SInt16 word = ReplyErrorWord(error);
  if (word != error)
    platform::Logf(platform::LogLevel::kError,
                   "request %d answered error %d, which a client would read as a notice; sent "
                   "as %d",
                   self->requestCode, error, word);
  // What the client is told has happened must survive a crash: a success
  // whose changes could not be made durable is answered with the error.
  const OSErr durable = WaitForRunningProcessDurable(self->requestCode);
  if (durable != noErr) {
    if (word == noErr) {
      word = ReplyErrorWord(durable);
      if (length > 0) length = 0;
    }
  }

  ReplySender sender(self);
  // One look-up says whether anything goes before the reply; most replies
  // carry nothing, and the table is searched through every client's group.
  if (NoticesOwed(*self,
                  ClientGroupAt(FindClientGroupOfProcess(shell::GetCurrentProcessNumber())))) {
    SendShutdownNotice(self, &sender);
    SendChangeNotices(self, &sender);
    SendPendingData(self, &sender);
  }
  // The reply itself, even after a notice's header failed to go out; not
  // after the connection was lost.
  if (sender.Failed()) return;
  UInt8 header[kReplyHeaderBytes];
  WriteReplyHeader(header, word, length);
  if (length <= 0) {
    sender.Send(header, kReplyHeaderBytes);
    return;
  }
  if (!sender.SendHead(header, kReplyHeaderBytes)) return;
  // The caller's buffer is masked in place for the send and given back as
  // it was.
  void* bytes = const_cast<void*>(data);
  const UInt32 mask = self->connectionMask;
  if (mask != 0) XorMaskBuffer(bytes, length, mask);
  sender.Send(bytes, length);
  if (mask != 0) XorMaskBuffer(bytes, length, mask);
}

void QueueClientNotice(SInt16 groupNumber, UInt32 objectId, SInt16 secondId, UInt32 fileStamp,
                       UInt8 kind) {
  ClientGroupEntry* group = ClientGroupAt(groupNumber);
  if (group == nullptr) return;
  // The server's own group has no client machine to tell of changes, only
  // results of work done for a client.
  if ((!group->noticesWanted || group->serverGroup) && kind != kPendingDataKind) return;
  for (const ClientNotice& queued : group->notices)
    if (queued.objectId == objectId && queued.secondId == secondId &&
        queued.fileStamp == fileStamp && queued.kind == kind)
      return;
  ClientNotice notice;
  notice.objectId = objectId;
  notice.secondId = secondId;
  notice.fileStamp = fileStamp;
  notice.kind = kind;
  try {
    group->notices.push_back(notice);
  } catch (const std::bad_alloc&) {
    LastFileError() = memFullErr;
  }
}

void NotifyClientGroup(SInt16 group, UInt32 objectId, SInt16 secondId, SInt32 fileRef, UInt8 kind) {
  if (kind != kPendingDataKind && fileRef != StructureFileRef()) return;
  QueueClientNotice(group, objectId, secondId, CurrentStructureFileStamp(), kind);
}

UInt32 CurrentStructureFileStamp() { return StructureFileIdentity(GetBaseFile()); }

UInt32 StructureFileIdentity(const CPseudoResFile* file) {
  if (file == nullptr) return 0;
  // Derived from the file's path, not from where its object sits in memory,
  // so that notices and resource requests name the file the same way in
  // every run; 0 stays "no file".
  const UInt32 stamp = StampOfText(file->Path());
  return stamp != 0 ? stamp : 1;
}

SInt16 StructureFileRef() {
  const CPseudoResFile* file = GetBaseFile();
  return file != nullptr ? file->RefNum() : -1;
}

SInt32 CountConnectedClientGroups() {
  // The server's own group always counts, table or not.
  SInt32 counted = 1;
  for (SInt16 g = 2; g <= CountClientGroups(); ++g) {
    const ClientGroupEntry* group = ClientGroupAt(g);
    const shell::taskuser* first = group != nullptr && !group->members.empty()
                                       ? shell::GetProcessContext(group->members.front())
                                       : nullptr;
    if (first != nullptr && first->kind != shell::kBackgroundProcessKind) ++counted;
  }
  return counted;
}

void NotifyTableStructureChanged(SInt16 table) {
  NotifyStructureResourceChanged(kFieldDefinitionsType, table);
}

void NotifyStructureResourceChanged(ResType type, SInt16 id) {
  const SInt16 ref = StructureFileRef();
  for (SInt16 g = 2; g <= CountClientGroups(); ++g)
    NotifyClientGroup(g, UInt32(type), id, ref, kResourceChangedKind);
}

void ServeProtocolCheck() {
  RequestBodyReader body;
  SInt32 value = 0;
  if (!body.ReadInt32(&value)) {
    RefuseShortBody();
    return;
  }
  if (value != kEnableNoticesValue) {
    UInt8 answer[2];
    platform::WriteBE16(answer, UInt16(kProtocolCheckAnswer));
    SendClientReply(answer, sizeof answer, noErr);
    return;
  }
  if (ClientGroupEntry* group =
          ClientGroupAt(FindClientGroupOfProcess(shell::GetCurrentProcessNumber())))
    group->noticesEnabled = 1;
  SendClientReply(nullptr, 0, noErr);
}

void ServeNoticeRequest() {
  const RequestBodyReader body;
  ClientGroupEntry* group =
      ClientGroupAt(FindClientGroupOfProcess(shell::GetCurrentProcessNumber()));
  // A blank notice gives the client a notice message to read, trailer and
  // all, with this very reply.
  if (body.Length() > 0 && group != nullptr && group->notices.empty()) {
    try {
      group->notices.push_back(ClientNotice{});
    } catch (const std::bad_alloc&) {
      LastFileError() = memFullErr;
    }
  }
  SendClientReply(nullptr, 0, noErr);
}

void InstallNoticeRequests() {
  SetClientRequestHandler(34, ServeProtocolCheck);
  SetClientRequestHandler(41, ServeNoticeRequest);
}

}  // namespace server
