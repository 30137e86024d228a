// q7cli's resources, sem and discover verbs (rows of CliCommandTable.cpp).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "client/cli/CliResources.h"
#include "client/cli/CliVerbSupport.h"
#include "client/cli/CliVerbs.h"

namespace q7cli {

using q7client::ClientSession;
using q7client::Reply;

namespace {

// The service every server publishes unless its settings name another.
constexpr const char* kCliDiscoveryService = "Q7 Server";
// Where a probe goes unless told: the servers' own default broadcast
// destination.
constexpr const char* kCliDiscoveryDefaultAddress = "255.255.255.255";
// One window for the whole probe, not a wait per answer: RunDiscoverVerb turns it into a single
// deadline, so a stream of answers cannot stretch the verb beyond it.
constexpr int kCliDiscoveryWaitMs = 1000;

// One file's resources of a type: its map, then the batch of that many.
int CliListFileResources(CliRun& run, ClientSession& session, const CliOpenFile& file,
                         uint32_t type, CliValue* resources) {
  CliBytes body;
  AppendCliInt32(&body, int64_t(file.reference));
  Reply reply;
  if (const int exit =
          AskCliServer(run, session, kCliResourceMapRequest, body, "resources", &reply);
      exit != kCliDone)
    return exit;
  std::string message;
  CliBytes map;
  std::vector<int16_t> ids;
  // Only the number of ids matters from here on, because the batch is asked for by count and
  // brings its own ids. The map is a copy of the bytes, so the same reply can take the batch's
  // answer below.
  if (!ResourceMapOfReply(reply.data, reply.pieces, &map, &message) ||
      !ResourceMapIds(map, type, &ids, &message))
    return CliAnswerMisfit(run, "resources", message);
  *resources = CliValue::Array();
  // A file without the type is a success with an empty array, and no batch of 0 is asked for.
  if (ids.empty()) return kCliDone;
  const int16_t count = int16_t(ids.size());
  if (const int exit =
          AskCliServer(run, session, kCliResourceBatchRequest,
                       ResourceBatchBody(file.reference, type, count), "resources", &reply);
      exit != kCliDone)
    return exit;
  // The count sent must also be the count read: ResourceBatchValue refuses a batch that holds
  // fewer or more entries than that.
  if (!ResourceBatchValue(reply.data, count, resources, &message))
    return CliAnswerMisfit(run, "resources", message);
  return kCliDone;
}

}  // namespace

// Asks for the open files once, then for a map and, where the type occurs, a batch per file.
// Nothing is printed until every file has been read, so a failure part way leaves no partial list
// in the output.
int RunResourcesVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  uint32_t type = 0;
  // The count is tested first, so args[0] is read only when it exists.
  if (args.size() != 1 || !ParseCliResourceType(args[0], &type))
    return CliUsageError(run, "resources takes TYPE, four characters such as TPQ7");
  if (run.options.api)
    return CliUsageError(run, "resources needs a full connection (a long map comes in pieces)");
  return WithCliServer(run, [&](ClientSession& session) {
    Reply reply;
    if (const int exit =
            AskCliServer(run, session, kCliOpenStructureFilesRequest, {}, "resources", &reply);
        exit != kCliDone)
      return exit;
    std::vector<CliOpenFile> files;
    std::string message;
    if (!OpenStructureFiles(reply.data, &files, &message))
      return CliAnswerMisfit(run, "resources", message);
    // One flat list, each resource with its file, so that the text form
    // prints one line a resource.
    CliValue list = CliValue::Array();
    for (const CliOpenFile& file : files) {
      CliValue resources;
      if (const int exit = CliListFileResources(run, session, file, type, &resources);
          exit != kCliDone)
        return exit;
      for (const CliValue& resource : resources.items()) {
        CliValue entry = CliValue::Object();
        entry.Set("file", CliValue::String(file.name));
        // The dereference relies on ResourceBatchValue setting these three fields in each entry it
        // builds; a field added here has to be added there too.
        for (const char* field : {"id", "name", "size"}) entry.Set(field, *resource.Find(field));
        list.Append(std::move(entry));
      }
    }
    CliValue result = CliValue::Object();
    result.Set("type", CliValue::String(args[0]));
    result.Set("resources", std::move(list));
    PrintCliResult(run, result);
    // The lambda's return type is deduced from its returns, which must all agree; the others are
    // int, hence the cast.
    return int(kCliDone);
  });
}

namespace {

// Who holds the semaphore (14 in test mode): a process number, 0 for none.
int AskCliSemaphoreHolder(CliRun& run, ClientSession& session, const std::string& name,
                          const char* what, int64_t* holder) {
  // The answer must be exactly two bytes, else AskCliNumber reports a misfit and leaves *holder as
  // it was.
  return AskCliNumber(run, session, kCliSemaphoreRequest, SemaphoreBody(name, 0, kCliSemaphoreTest),
                      what, 2, holder);
}

// A free semaphore shows as null rather than as process 0; a default CliValue is the null kind.
CliValue CliHolderValue(int64_t holder) {
  return holder == 0 ? CliValue() : CliValue::Integer(holder);
}

// 15 answers the same whether it released anything or not, and frees only
// a semaphore of the asking process, which for a new connection is none:
// the holder is asked before and after, and the answer says what changed.
int ReleaseCliSemaphore(CliRun& run, ClientSession& session, const std::string& name,
                        CliValue* result) {
  int64_t before = 0;
  if (const int exit = AskCliSemaphoreHolder(run, session, name, "sem release", &before);
      exit != kCliDone)
    return exit;
  int64_t after = before;
  // A semaphore that was free at the start needs neither the release nor the second question:
  // after still equals before, so the result is released false with a null holder.
  if (before != 0) {
    Reply reply;
    if (const int exit =
            AskCliServer(run, session, kCliSemaphoreReleaseRequest,
                         SemaphoreBody(name, 0, kCliSemaphoreTake), "sem release", &reply);
        exit != kCliDone)
      return exit;
    if (const int exit = AskCliSemaphoreHolder(run, session, name, "sem release", &after);
        exit != kCliDone)
      return exit;
  }
  // With holder 5 before, an after of 0 gives released true and a null holder, and an after of 5
  // gives false and holder 5. An after of 7 also counts as released, since 5 no longer holds it,
  // and 7 is shown as the holder.
  result->Set("released", CliValue::Bool(before != 0 && after != before));
  result->Set("holder", CliHolderValue(after));
  return kCliDone;
}

}  // namespace

int RunSemVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  // Both flags demand two arguments, so the checks on args[1] below are reached only when it
  // exists.
  const bool take = args.size() == 2 && args[0] == "take";
  const bool release = args.size() == 2 && args[0] == "release";
  if ((!take && !release) || args[1].empty() || args[1].size() > kCliSemaphoreNameMax)
    return CliUsageError(run, "sem takes take|release NAME (at most 31 characters)");
  return WithCliServer(run, [&](ClientSession& session) {
    CliValue result = CliValue::Object();
    result.Set("semaphore", CliValue::String(args[1]));
    if (release) {
      const int exit = ReleaseCliSemaphore(run, session, args[1], &result);
      if (exit == kCliDone) PrintCliResult(run, result);
      return exit;
    }
    // In take mode 0 means that the semaphore was taken; any other answer is shown as taken false.
    int64_t busy = 0;
    if (const int exit =
            AskCliNumber(run, session, kCliSemaphoreRequest,
                         SemaphoreBody(args[1], 0, kCliSemaphoreTake), "sem take", 2, &busy);
        exit != kCliDone)
      return exit;
    result.Set("taken", CliValue::Bool(busy == 0));
    // The holder is a second request, and the semaphore may be let go between the two. A result of
    // taken false with a null holder is therefore possible.
    if (busy != 0) {
      int64_t holder = 0;
      if (const int exit = AskCliSemaphoreHolder(run, session, args[1], "sem take", &holder);
          exit != kCliDone)
        return exit;
      result.Set("holder", CliHolderValue(holder));
    }
    // A semaphore held by another process is an ordinary result: the exit code is kCliDone either
    // way, and a script has to read "taken".
    PrintCliResult(run, result);
    return int(kCliDone);
  });
}

// Works without a session or log-in: one datagram goes out, and whatever answers arrive before the
// deadline are listed.
int RunDiscoverVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  if (args.size() > 1) return CliUsageError(run, "discover takes at most one ADDRESS");
  const std::string address = args.empty() ? kCliDiscoveryDefaultAddress : args[0];
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(run.options.port);
  // inet_pton accepts dotted numbers only and returns 1 for success, so a host name such as
  // localhost ends as a usage error.
  if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1)
    return CliUsageError(run, "discover takes an IPv4 address, not \"" + address + "\"");
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return CliConnectionLost(run, "discover: no UDP socket");
  const int on = 1;
  // Without this option the system refuses to send to a broadcast address such as the default one.
  setsockopt(probe, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  const std::string query = DiscoveryQuery(kCliDiscoveryService);
  // A datagram is sent whole or not at all, so comparing with the full size catches the -1 of a
  // failed send. The send also gives the socket its local port, to which the answers come back.
  if (sendto(probe, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to) != ssize_t(query.size())) {
    close(probe);
    return CliConnectionLost(run, "discover: the probe could not be sent to " + address);
  }
  CliValue servers = CliValue::Array();
  // The steady clock keeps the window at its length even if the system time is changed meanwhile.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kCliDiscoveryWaitMs);
  for (;;) {
    // The cast drops fractions, so less than a millisecond left counts as 0 and ends the loop.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{probe, POLLIN, 0};
    // The time left is tested before poll because a negative timeout would make poll wait without
    // end. Its 0 for a timeout and -1 for an error both end the listening, keeping the answers so
    // far.
    if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0) break;
    // Larger than the 96 bytes of an answer on purpose: a longer datagram still arrives with a
    // size other than 96 and is refused, where a 96-byte buffer would cut it to a fitting size.
    char packet[256];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        recvfrom(probe, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A query has the same size and service name as an answer. The server field tells them apart,
    // as a query leaves it empty.
    std::string machine, service, server;
    // Queries of other probes and stray datagrams are not answers.
    if (n <= 0 || !DiscoveryAnswer(std::string(packet, size_t(n)), &machine, &service, &server) ||
        service != kCliDiscoveryService || server.empty())
      continue;
    // The address shown is the sender's as the system saw it, not something the packet claims.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    CliValue entry = CliValue::Object();
    entry.Set("server", CliValue::String(server));
    entry.Set("machine", CliValue::String(machine));
    entry.Set("address", CliValue::String(text));
    // Answers are listed in order of arrival without merging, so a server heard twice appears
    // twice.
    servers.Append(std::move(entry));
  }
  close(probe);
  // Hearing no one is still a success, with an empty list.
  CliValue result = CliValue::Object();
  result.Set("servers", std::move(servers));
  PrintCliResult(run, result);
  return kCliDone;
}

}  // namespace q7cli
