// Stubs until the implementation lands.
#include "forms/layout/CIFF_File.h"

namespace forms {

CIFF_File::CIFF_File(VStream* stream) : stream_(stream) {}
CIFF_File::~CIFF_File() = default;

SInt32 CIFF_File::OpenWriter(IFFGroupContext*, SInt32) { return kIFFMisuse; }
SInt32 CIFF_File::PushGroup(SInt32, SInt32, SInt32, IFFGroupContext*) { return kIFFMisuse; }
SInt32 CIFF_File::PopGroup() { return kIFFMisuse; }
SInt32 CIFF_File::PushChunk(SInt32, SInt32) { return kIFFMisuse; }
SInt32 CIFF_File::PopChunk() { return kIFFMisuse; }
SInt32 CIFF_File::PutChunk(SInt32, SInt32, const void*) { return kIFFMisuse; }
SInt32 CIFF_File::WriteBytes(const void*, SInt32) { return kIFFMisuse; }
SInt32 CIFF_File::WriteByte(UInt8) { return kIFFMisuse; }
SInt32 CIFF_File::WriteShort(SInt16) { return kIFFMisuse; }
SInt32 CIFF_File::WriteLong(SInt32) { return kIFFMisuse; }
SInt32 CIFF_File::WriteString(const VString&) { return kIFFMisuse; }
SInt32 CIFF_File::WriteString(const CUniString&) { return kIFFMisuse; }
SInt32 CIFF_File::ReadIFF() { return kIFFMisuse; }
SInt32 CIFF_File::OpenReader(IFFGroupContext*) { return kIFFMisuse; }
SInt32 CIFF_File::OpenGroupReader(IFFGroupContext*) { return kIFFMisuse; }
SInt32 CIFF_File::CloseGroupReader() { return kIFFOk; }
SInt32 CIFF_File::NextChunk() { return kIFFMisuse; }
SInt32 CIFF_File::NextChunkOrGroup() { return kIFFMisuse; }
SInt32 CIFF_File::ReadBytes(void*, SInt32) { return kIFFMisuse; }
SInt32 CIFF_File::ReadShorts(void*, SInt32) { return kIFFMisuse; }
SInt32 CIFF_File::ReadLongs(void*, SInt32) { return kIFFMisuse; }
SInt32 CIFF_File::ReadString(VString&) { return kIFFMisuse; }
SInt32 CIFF_File::ReadString(CUniString&) { return kIFFMisuse; }
SInt32 CIFF_File::GetForm(IFFGroupContext*) { return kIFFOk; }
SInt32 CIFF_File::GetCat(IFFGroupContext*) { return kIFFOk; }
SInt32 CIFF_File::GetList(IFFGroupContext*) { return kIFFOk; }
SInt32 CIFF_File::Dispatch(SInt32, IFFGroupContext*) { return kIFFMisuse; }

}  // namespace forms
