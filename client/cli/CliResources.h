// The bodies and answers of q7cli's resources, sem and discover verbs, kept
// apart from the connection so that each is checked byte for byte: the
// open structure files (194), a file's resource map (32), the batch of a
// type's resources (201), a semaphore (14, 15) and the discovery datagram.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cli/CliOutput.h"
#include "client/cli/CliValues.h"

namespace q7cli {

enum : int16_t {
  kCliSemaphoreRequest = 14,
  kCliSemaphoreReleaseRequest = 15,
  kCliResourceMapRequest = 32,
  kCliOpenStructureFilesRequest = 194,
  kCliResourceBatchRequest = 201,
};
// 14's modes: take, or only tell the holder.
inline constexpr int16_t kCliSemaphoreTake = 1;
inline constexpr int16_t kCliSemaphoreTest = 0;
// A semaphore name fills a 32-byte length-prefixed field.
inline constexpr size_t kCliSemaphoreNameMax = 31;

// One entry of 194: the file reference, its kind tag and its name.
struct CliOpenFile {
  uint32_t reference = 0;
  uint32_t kind = 0;
  std::string name;
};
// 194: int16 count, then per file int32 reference, int32 kind, int16
// reference number and a length-prefixed name.
bool OpenStructureFiles(const CliBytes& data, std::vector<CliOpenFile>* files,
                        std::string* message);

// The ids of one type in a resource map (int16 type count; per type int16
// n, the type, n int16 ids, n int32 stamps), in the map's order.
bool ResourceMapIds(const CliBytes& map, uint32_t type, std::vector<int16_t>* ids,
                    std::string* message);
// 32's answer as one map: the first reply's int32 is 0 when the map came
// whole, else the number of bytes that followed in the next message.
bool ResourceMapOfReply(const CliBytes& data, const std::vector<CliBytes>& pieces, CliBytes* map,
                        std::string* message);

// 201: file reference, type, int16 count, the id flag and the name flag.
CliBytes ResourceBatchBody(uint32_t reference, uint32_t type, int16_t count);
// 201's answer with ids and names: per resource int32 length, the data,
// int16 id, int16 name length and the name. An array of {id, name, size}.
bool ResourceBatchValue(const CliBytes& data, int16_t count, CliValue* value, std::string* message);

// A four-character type from the command line: exactly four bytes.
bool ParseCliResourceType(const std::string& text, uint32_t* type);

// 14 and 15: the name in a 32-byte field, int32 ticks, int16 mode.
CliBytes SemaphoreBody(const std::string& name, int32_t ticks, int16_t mode);

// The 96-byte discovery query (machine empty, the service, any server), and
// an answer's three fields: machine, service, server.
std::string DiscoveryQuery(const std::string& service);
bool DiscoveryAnswer(const std::string& packet, std::string* machine, std::string* service,
                     std::string* server);

}  // namespace q7cli
