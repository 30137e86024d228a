#include "language/core/MethodResources.h"

#include <cstring>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language {

MethodResourceHooks& GetMethodResourceHooks() {
  static MethodResourceHooks hooks;
  return hooks;
}

Handle* MethodLines(Handle method) { return reinterpret_cast<Handle*>(*method); }

SInt32 MethodLineCount(Handle method) {
  return method == nullptr ? 0 : SInt32(GetHandleSize(method) / Size(sizeof(Handle)));
}

void DisposeMethodLines(Handle method) {
  if (method == nullptr) return;
  const SInt32 count = MethodLineCount(method);
  for (SInt32 i = 0; i < count; ++i) DisposeHandle(MethodLines(method)[i]);
  DisposeHandle(method);
}

Handle ParseMethodResource(const UInt8* /*data*/, Size /*length*/, SInt16* outCount,
                           MethodHeader* /*outHeader*/, OSErr* err) {
  *outCount = 0;
  *err = -1;
  return nullptr;
}

Handle LoadMethodResource(SInt16 /*methodId*/, SInt16* outCount, MethodHeader* /*outHeader*/) {
  *outCount = 0;
  return nullptr;
}

Handle LoadApplicationMethodResource(SInt16 /*methodId*/, SInt16* outCount,
                                     MethodHeader* /*outHeader*/) {
  *outCount = 0;
  return nullptr;
}

bool WriteMethodResourceData(const MethodHeader* /*header*/, SInt16 /*count*/, Handle /*lines*/,
                             Handle /*dest*/) {
  return false;
}

OSErr SaveMethodResource(SInt16* /*methodId*/, Handle /*lines*/, SInt16 /*count*/,
                         const MethodHeader* /*header*/) {
  return -1;
}

void ResolveStringRef(Str255 /*text*/) {}

SInt16 StringRefPartToNumber(ConstStr255Param /*part*/) { return 0; }

}  // namespace language
