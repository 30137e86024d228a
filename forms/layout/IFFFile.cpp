// Stubs until the implementation lands.
#include "forms/layout/IFFFile.h"

namespace forms {

IFFFile* IFFOpenFile(Handle handle, SInt32 base) {
  (void)handle;
  (void)base;
  return nullptr;
}
SInt32 IFFCloseFile(IFFFile* file) {
  (void)file;
  return kIFFMisuse;
}
SInt32 IFFStreamRead(IFFFile* file, void* buffer, SInt32 count) {
  (void)file;
  (void)buffer;
  (void)count;
  return kIFFMisuse;
}
SInt32 IFFStreamWrite(IFFFile* file, const void* buffer, SInt32 count) {
  (void)file;
  (void)buffer;
  (void)count;
  return kIFFMisuse;
}
SInt32 IFFStreamSeek(IFFFile* file, SInt32 offset, SInt16 mode) {
  (void)file;
  (void)offset;
  (void)mode;
  return kIFFMisuse;
}
void IFFOpenWriter(IFFFile* file, IFFGroupContext* context) {
  (void)file;
  (void)context;
}
SInt32 IFFPushChunk(IFFGroupContext* context, SInt32 id, SInt32 size) {
  (void)context;
  (void)id;
  (void)size;
  return kIFFMisuse;
}
SInt32 IFFWriteChunkBytes(IFFGroupContext* context, const void* data, SInt32 count) {
  (void)context;
  (void)data;
  (void)count;
  return kIFFMisuse;
}
SInt32 IFFWriteChunkShorts(IFFGroupContext* context, const void* data, SInt32 byteCount) {
  (void)context;
  (void)data;
  (void)byteCount;
  return kIFFMisuse;
}
SInt32 IFFWriteChunkLongs(IFFGroupContext* context, const void* data, SInt32 byteCount) {
  (void)context;
  (void)data;
  (void)byteCount;
  return kIFFMisuse;
}
SInt32 IFFPopChunk(IFFGroupContext* context) {
  (void)context;
  return kIFFMisuse;
}
SInt32 IFFWriteChunk(IFFGroupContext* context, SInt32 id, SInt32 size, const void* data) {
  (void)context;
  (void)id;
  (void)size;
  (void)data;
  return kIFFMisuse;
}
SInt32 IFFStartWriteGroup(IFFGroupContext* parent, SInt32 groupId, SInt32 size, SInt32 groupType,
                          IFFGroupContext* nested) {
  (void)parent;
  (void)groupId;
  (void)size;
  (void)groupType;
  (void)nested;
  return kIFFMisuse;
}
SInt32 IFFOpenWriteGroup(IFFGroupContext* parent, IFFGroupContext* nested) {
  (void)parent;
  (void)nested;
  return kIFFMisuse;
}
SInt32 IFFEndWriteGroup(IFFGroupContext* nested) {
  (void)nested;
  return kIFFMisuse;
}
SInt32 IFFWriteString(IFFGroupContext* context, const VString& string) {
  (void)context;
  (void)string;
  return kIFFMisuse;
}
SInt32 IFFOpenReader(IFFFile* file, IFFGroupContext* context, IFFClientFrame* frame) {
  (void)file;
  (void)context;
  (void)frame;
  return kIFFMisuse;
}
SInt32 IFFParseFile(IFFFile* file, IFFClientFrame* frame) {
  (void)file;
  (void)frame;
  return kIFFMisuse;
}
SInt32 IFFNextChunk(IFFGroupContext* context) {
  (void)context;
  return kIFFMisuse;
}
SInt32 IFFParseGroup(IFFGroupContext* context) {
  (void)context;
  return kIFFMisuse;
}
SInt32 IFFOpenGroupReader(IFFGroupContext* parent, IFFGroupContext* nested) {
  (void)parent;
  (void)nested;
  return kIFFMisuse;
}
SInt32 IFFCloseGroupReader(IFFGroupContext* nested) {
  (void)nested;
  return kIFFMisuse;
}
SInt32 IFFReadList(IFFGroupContext* context, IFFClientFrame* frame) {
  (void)context;
  (void)frame;
  return kIFFMisuse;
}
SInt32 IFFSkipGroup(IFFGroupContext* context) {
  (void)context;
  return kIFFMisuse;
}
SInt32 IFFReadChunkBytes(IFFGroupContext* context, void* buffer, SInt32 count) {
  (void)context;
  (void)buffer;
  (void)count;
  return kIFFMisuse;
}
SInt32 IFFReadChunkShorts(IFFGroupContext* context, void* buffer, SInt32 byteCount) {
  (void)context;
  (void)buffer;
  (void)byteCount;
  return kIFFMisuse;
}
SInt32 IFFReadChunkLongs(IFFGroupContext* context, void* buffer, SInt32 byteCount) {
  (void)context;
  (void)buffer;
  (void)byteCount;
  return kIFFMisuse;
}
SInt32 IFFReadPString(IFFGroupContext* context, unsigned char* buffer) {
  (void)context;
  (void)buffer;
  return kIFFMisuse;
}
SInt32 IFFReadString(IFFGroupContext* context, VString& string) {
  (void)context;
  (void)string;
  return kIFFMisuse;
}
SInt32 IFFSkipBytes(IFFGroupContext* context, SInt32 count) {
  (void)context;
  (void)count;
  return kIFFMisuse;
}
}  // namespace forms
