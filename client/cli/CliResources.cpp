/*
 * Builds the request bytes for resources, semaphores and discovery and takes the answers apart,
 * with no connection and no state kept between calls. For resources the path runs from the open
 * files to a map joined from its pieces, then to the ids of one type, whose number goes both into
 * the batch request and into the reading of its answer. The readers of server answers compare the
 * bytes left with what the next step needs before they read it; on a shortfall they fill the
 * message and return false, and their output may then be partly filled.
 */
#include "client/cli/CliResources.h"

#include <cstring>

namespace q7cli {

namespace {

// Three fields of 32 bytes each, with no header: machine at 0, service at 32, server at 64.
constexpr size_t kCliDiscoveryPacket = 96;
constexpr size_t kCliDiscoveryField = 32;

// The text ends at the first zero byte. A field filled to its last byte has none, find then gives
// npos, and all 32 characters are kept.
std::string CliDiscoveryField(const std::string& packet, size_t at) {
  const std::string field = packet.substr(at, kCliDiscoveryField);
  return field.substr(0, field.find('\0'));
}

}  // namespace

bool OpenStructureFiles(const CliBytes& data, std::vector<CliOpenFile>* files,
                        std::string* message) {
  if (data.size() < 2) {
    *message = "no file count";
    return false;
  }
  // The count is signed; 0 or a negative one runs no round and succeeds with no entries added.
  const int16_t count = CliInt16At(data.data());
  size_t at = 2;
  for (int16_t i = 0; i < count; ++i) {
    // The fixed part is 4 + 4 + 2 + 1 = 11 bytes, the last being the name's length, so an entry
    // named "Base" takes 15. The first comparison has to come first: reading data[at + 10] and the
    // unsigned subtraction both depend on it.
    if (data.size() - at < 11 || data.size() - at - 11 < data[at + 10]) {
      *message = "the list of open files ends before its " + std::to_string(count) + " entries";
      return false;
    }
    CliOpenFile file;
    file.reference = uint32_t(CliInt32At(&data[at]));
    file.kind = uint32_t(CliInt32At(&data[at + 4]));
    file.name.assign(reinterpret_cast<const char*>(&data[at + 11]), data[at + 10]);
    // Entries are appended, so a caller that reuses its vector must clear it first.
    files->push_back(file);
    at += 11 + data[at + 10];
  }
  return true;
}

bool ResourceMapIds(const CliBytes& map, uint32_t type, std::vector<int16_t>* ids,
                    std::string* message) {
  if (map.size() < 2) {
    *message = "a resource map without its type count";
    return false;
  }
  const int16_t types = CliInt16At(map.data());
  size_t at = 2;
  for (int16_t t = 0; t < types; ++t) {
    if (map.size() - at < 6) {
      *message = "a resource map that ends inside a type";
      return false;
    }
    // Read as unsigned, so a count with its top bit set is a large number for the length check
    // below and not a negative one.
    const uint16_t n = uint16_t(CliInt16At(&map[at]));
    const uint32_t thisType = uint32_t(CliInt32At(&map[at + 2]));
    at += 6;
    // Each id has two bytes here and a four-byte stamp after all the ids, 6 together: n = 2 needs
    // 12 bytes, with the ids at offsets 0 and 2 and the stamps from 4.
    if (map.size() - at < size_t(n) * 6) {
      *message = "a resource map that ends inside a type";
      return false;
    }
    // The walk goes on after a match, so a map cut in a later type is still refused.
    if (thisType == type)
      for (uint16_t i = 0; i < n; ++i) ids->push_back(CliInt16At(&map[at + 2 * size_t(i)]));
    at += size_t(n) * 6;
  }
  return true;
}

bool ResourceMapOfReply(const CliBytes& data, const std::vector<CliBytes>& pieces, CliBytes* map,
                        std::string* message) {
  if (data.size() < 4) {
    *message = "a resource map answer of " + std::to_string(data.size()) + " bytes";
    return false;
  }
  map->assign(data.begin() + 4, data.end());
  const int32_t rest = CliInt32At(data.data());
  if (rest == 0) return true;
  // A negative rest becomes a huge size_t that no piece can match, so it fails here too.
  if (pieces.size() != 1 || pieces[0].size() != size_t(rest)) {
    *message = "the rest of the resource map (" + std::to_string(rest) + " bytes) did not come";
    return false;
  }
  map->insert(map->end(), pieces[0].begin(), pieces[0].end());
  return true;
}

// The body is 12 bytes. Both flags have to stay 1, because ResourceBatchValue expects an id and a
// name after each resource's data.
CliBytes ResourceBatchBody(uint32_t reference, uint32_t type, int16_t count) {
  CliBytes body;
  AppendCliInt32(&body, int64_t(reference));
  AppendCliInt32(&body, int64_t(type));
  AppendCliInt16(&body, count);
  body.push_back(1);  // ids
  body.push_back(1);  // names
  return body;
}

bool ResourceBatchValue(const CliBytes& data, int16_t count, CliValue* value,
                        std::string* message) {
  *value = CliValue::Array();
  size_t at = 0;
  for (int16_t i = 0; i < count; ++i) {
    const std::string where = "resource " + std::to_string(i + 1) + " of " + std::to_string(count);
    if (data.size() - at < 4) {
      *message = "the batch ends before " + where;
      return false;
    }
    const int32_t length = CliInt32At(&data[at]);
    // The extra 4 covers the id and the name length behind the data, so both can be read without a
    // further check: a length of 3 needs 4 + 3 + 4 = 11 bytes. The sign is tested before the cast
    // to size_t.
    if (length < 0 || data.size() - at - 4 < size_t(length) + 4) {
      *message = "the batch ends inside " + where;
      return false;
    }
    at += 4 + size_t(length);
    const int16_t id = CliInt16At(&data[at]);
    const int16_t nameLength = CliInt16At(&data[at + 2]);
    at += 4;
    if (nameLength < 0 || data.size() - at < size_t(nameLength)) {
      *message = "the batch ends inside the name of " + where;
      return false;
    }
    CliValue entry = CliValue::Object();
    entry.Set("id", CliValue::Integer(id));
    entry.Set("name", CliValue::String(std::string_view(
                          reinterpret_cast<const char*>(data.data() + at), size_t(nameLength))));
    entry.Set("size", CliValue::Integer(length));
    value->Append(std::move(entry));
    at += size_t(nameLength);
  }
  // Leftover bytes mean that the count and the answer disagree, so the entries read are not
  // trusted either.
  if (at != data.size()) {
    *message = "the batch holds " + std::to_string(data.size() - at) + " bytes more than " +
               std::to_string(count) + " resources";
    return false;
  }
  return true;
}

bool ParseCliResourceType(const std::string& text, uint32_t* type) {
  if (text.size() != 4) return false;
  *type = 0;
  // The first character ends up in the highest byte: "TPQ7" becomes 0x54505137. The cast keeps a
  // byte above 127 from being sign-extended over the characters before it.
  for (const char c : text) *type = (*type << 8) | uint8_t(c);
  return true;
}

CliBytes SemaphoreBody(const std::string& name, int32_t ticks, int16_t mode) {
  CliBytes body(32, 0);
  // With the length byte in front, 31 is the most that fits the 32-byte field; a longer name is
  // cut here, not refused.
  const size_t length = std::min(name.size(), kCliSemaphoreNameMax);
  body[0] = uint8_t(length);
  std::memcpy(body.data() + 1, name.data(), length);
  AppendCliInt32(&body, ticks);
  AppendCliInt16(&body, mode);
  return body;
}

std::string DiscoveryQuery(const std::string& service) {
  // The zero fill is what leaves the machine and server fields empty.
  std::string packet(kCliDiscoveryPacket, '\0');
  packet.replace(kCliDiscoveryField, std::min(service.size(), kCliDiscoveryField - 1), service);
  return packet;
}

bool DiscoveryAnswer(const std::string& packet, std::string* machine, std::string* service,
                     std::string* server) {
  if (packet.size() != kCliDiscoveryPacket) return false;
  *machine = CliDiscoveryField(packet, 0);
  *service = CliDiscoveryField(packet, kCliDiscoveryField);
  *server = CliDiscoveryField(packet, 2 * kCliDiscoveryField);
  return true;
}

}  // namespace q7cli
