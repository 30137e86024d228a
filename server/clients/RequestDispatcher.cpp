// Placeholder definitions: the dispatcher work replaces them.
#include "server/clients/RequestDispatcher.h"

namespace server {

void SetClientRequestHandler(SInt16, ClientRequestHandler) {}
ClientRequestHandler GetClientRequestHandler(SInt16) { return nullptr; }
void ClearClientRequestHandlers() {}
void DispatchClientRequest() {}
bool IsPreLoginCode(SInt16) { return false; }
RequestStatistics& CurrentRequestStatistics() {
  static RequestStatistics stats;
  return stats;
}
RequestBodyReader::RequestBodyReader() {}
RequestBodyReader::RequestBodyReader(const UInt8* data, SInt32 length)
    : data_(data), length_(length) {}
bool RequestBodyReader::ReadInt8(SInt8*) { return ok_ = false; }
bool RequestBodyReader::ReadUInt8(UInt8*) { return ok_ = false; }
bool RequestBodyReader::ReadInt16(SInt16*) { return ok_ = false; }
bool RequestBodyReader::ReadInt32(SInt32*) { return ok_ = false; }
bool RequestBodyReader::ReadUInt32(UInt32*) { return ok_ = false; }
bool RequestBodyReader::ReadBytes(void*, SInt32) { return ok_ = false; }
bool RequestBodyReader::ReadPascalField(unsigned char*, SInt32) { return ok_ = false; }
bool RequestBodyReader::Skip(SInt32) { return ok_ = false; }
bool RequestBodyReader::Seek(SInt32) { return ok_ = false; }
void RefuseShortBody() {}

}  // namespace server
