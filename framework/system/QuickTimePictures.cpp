#include "framework/system/QuickTimePictures.h"

#include "platform/Gestalt.h"
#include "platform/Memory.h"

namespace {
SInt32 gQuickTimeVersion = 0;
}  // namespace

void InitQuickTimeVersion() {
  SInt32 version = 0;
  gQuickTimeVersion = Gestalt('qtim', &version) == noErr ? version : 0;
}
void QueryQuickTime() { InitQuickTimeVersion(); }
void ReleaseQuickTimeObjects() {}
SInt32 GetQuickTimeVersion() { return gQuickTimeVersion; }

VQT_IEComponentInfo::~VQT_IEComponentInfo() = default;

VQTComponentList* ListGraphicsComponents(OSType) { return new VQTComponentList; }
Handle QTExportPicture(PicHandle, OSType) { return nullptr; }
PicHandle ImportPictureFromData(Handle) { return nullptr; }
PicHandle ImportPictureFile(VFile*, SInt32* error) {
  if (error) *error = 600;
  return nullptr;
}
OSErr ExportPictureToFile(VFile*, PicHandle, OSType, bool) { return unimpErr; }
bool RequestImageCompressionSettings(SCSpatialSettings*) { return false; }
OSErr QTCompressPicture(const VImageData*, VImageData*, const SCSpatialSettings*) {
  return noCodecErr;
}
PicHandle NewEmptyPicture() { return nullptr; }
VFile* ChoosePictureFile(void*) { return nullptr; }
void AddQuickTimeImportTypes(VGetFileDialogFilter*, VFileFilter*) {}
void AddGraphicsImporterTypes(VGetFileDialogFilter* d, VFileFilter* f) {
  AddQuickTimeImportTypes(d, f);
}
VNavTranslator::VNavTranslator(const NavReplyRecord& reply, bool asCopy)
    : fTranslateAsCopy(asCopy ? 1 : 0), fReply(reply) {}
VNavTranslator::~VNavTranslator() { (void)NavDisposeReply(&fReply); }
bool VNavTranslator::CompleteSave() {
  return NavCompleteSave(&fReply, fTranslateAsCopy ? kNavTranslateCopy : kNavTranslateInPlace) ==
         noErr;
}
bool VNavTranslator::FinishWriting(VFile*) { return CompleteSave(); }
SInt32 ImportPictureFileForImageData(VFile* file, Handle* picture) {
  SInt32 error = 0;
  *picture = reinterpret_cast<Handle>(ImportPictureFile(file, &error));
  return error;
}
