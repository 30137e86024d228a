// The graphics components are rows of the drawing layer's codec table; an
// importer or exporter is "opened" by finding its row. Every picture or
// handle given back is a new block of the Memory Manager, so the caller's
// disposal and the memory failure hooks see them like any other.
#include "framework/system/QuickTimePictures.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/NavFileDialogs.h"
#include "framework/system/VFileDialogFilter.h"
#include "framework/system/VFolder.h"
#include "framework/system/VImageData.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VSystem.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/QuickDraw.h"

namespace {

namespace draw = platform::draw;

constexpr OSType kQuickTimeSelector = 'qtim';
constexpr OSType kPictType = 'PICT';
constexpr SInt16 kCompressionTestImageId = 9000;
constexpr SInt16 kPictureFileDialogId = 9000;
// What ImportPictureFile answers: the framework's image codes.
constexpr SInt32 kImportMemoryFull = 100;
constexpr SInt32 kImportFailed = 600;
// No component handles the format asked for.
constexpr OSErr kCantFindHandlerErr = -2003;
// The room an export's bytes keep between exports.
constexpr size_t kKeptExportBytes = size_t(4) << 20;

SInt32 gQuickTimeVersion = 0;

bool HasExportAndImport() { return gQuickTimeVersion >= kQuickTimeVersion4; }

std::string CodeText(OSType code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[size_t(i)] = char(code >> (24 - 8 * i));
  return text;
}

// A new handle holding the bytes; null (memory) when it cannot be had.
Handle NewHandleWithBytes(const std::vector<UInt8>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

const UInt8* HandleBytes(Handle h) {
  return h && *h ? reinterpret_cast<const UInt8*>(*h) : nullptr;
}

VQT_IEComponentInfo* NewComponentInfo(const draw::ImageCodecRow& row, OSType componentType) {
  auto* info = new VQT_IEComponentInfo;
  info->fComponentType = componentType;
  info->fComponentSubtype = row.subtype;
  info->fName.FromCString(row.name, kCharSetMacRoman);
  info->fInformation.FromCString(row.information, kCharSetMacRoman);
  info->fFileType = row.fileType;
  info->fCreator = row.creator;
  info->fExtension = row.extension;
  return info;
}

// The bytes of the whole file, in a new handle; the import codes on failure.
SInt32 ReadWholeFile(VFile* file, Handle* bytes) {
  *bytes = nullptr;
  if (!file || file->Open(1) != 0) return kImportFailed;
  const SInt32 size = file->GetSize();
  SInt32 code = size < 0 ? kImportFailed : 0;
  if (code == 0) {
    *bytes = NewHandle(size);
    if (!*bytes) code = kImportMemoryFull;
  }
  if (code == 0 && size > 0) {
    SInt32 got = size;
    HLock(*bytes);
    if (file->GetDataAt(0, **bytes, &got) != 0 || got != size) code = kImportFailed;
    HUnlock(*bytes);
  }
  IgnoreError(OSErr(file->Close(false)), "the file was only read");
  if (code != 0 && *bytes) {
    DisposeHandle(*bytes);
    *bytes = nullptr;
  }
  return code;
}

// Picture bytes of image data; the import codes.
SInt32 PictureOfImageBytes(const UInt8* data, SInt64 size, PicHandle* picture) {
  *picture = nullptr;
  Handle made = nullptr;
  const OSErr err = draw::ImagePictureFromBytes(data, size, &made);
  if (err == noErr && made) {
    *picture = reinterpret_cast<PicHandle>(made);
    return 0;
  }
  if (made) DisposeHandle(made);
  return err == memFullErr ? kImportMemoryFull : kImportFailed;
}

// The specification of the file the object names, which need not exist yet
// (its folder must).
OSErr FileSpecification(const VFile* file, FSSpec* spec) {
  OSErr err = file->GetFSSpec(spec);
  if (err != fnfErr) return err;
  std::string path;
  file->CopyPath(&path);
  FSRef ref;
  err = FSMakeRefFromColonPath(path, &ref);
  if (err == noErr) err = FSGetFSSpec(ref, spec);
  return err == fnfErr ? OSErr(noErr) : err;
}

// The export dialog: the Responder's save question, proposing the file's
// name. On an answer the chosen place in *chosen.
OSErr AskExportFile(VFile* file, FSSpec* chosen) {
  VFileDialogFilter set;
  set.SetLogName("GraphicsImportDoExportImageFileDialog");
  std::string name;
  file->GetName(&name);
  NavDialogReply reply;
  const OSErr err = RunPutFileDialog(&set, &name, &reply);
  if (err != noErr) return err;
  VFile target(VFolder(reply.items[0]), reply.saveName);
  return FileSpecification(&target, chosen);
}

// Grows the picture by the document header in front (zeros) and takes it
// off again when it goes out of scope: the handle has its old size and
// bytes on every path.
class PictDocumentHeader {
 public:
  explicit PictDocumentHeader(Handle picture) : picture_(picture) {
    const Size size = GetHandleSize(picture);
    SetHandleSize(picture, size + draw::kPictDocumentHeaderSize);
    error_ = MemError();
    if (error_ != noErr) return;
    std::memmove(*picture + draw::kPictDocumentHeaderSize, *picture, size_t(size));
    std::memset(*picture, 0, draw::kPictDocumentHeaderSize);
    added_ = true;
  }
  ~PictDocumentHeader() {
    if (!added_) return;
    const Size size = GetHandleSize(picture_) - draw::kPictDocumentHeaderSize;
    std::memmove(*picture_, *picture_ + draw::kPictDocumentHeaderSize, size_t(size));
    SetHandleSize(picture_, size);
  }
  PictDocumentHeader(const PictDocumentHeader&) = delete;
  PictDocumentHeader& operator=(const PictDocumentHeader&) = delete;
  OSErr Error() const { return error_; }

 private:
  Handle picture_;
  OSErr error_ = noErr;
  bool added_ = false;
};

// The picker's answer to the compression settings: its text the codec type
// (four characters; anything else keeps the codec), its value the spatial
// quality (kept within codecMinQuality..codecLosslessQuality).
bool AskCompressionSettings(SCSpatialSettings* settings, PicHandle testImage) {
  platform::Question question;
  question.kind = platform::QuestionKind::kPicker;
  question.source = "SCRequestImageSettings";
  question.texts = {"Compression settings", "codec " + CodeText(settings->codecType),
                    "quality " + std::to_string(settings->spatialQuality)};
  if (testImage && *testImage) {
    Rect frame{};
    IgnoreError(platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*testImage),
                                        GetHandleSize(reinterpret_cast<Handle>(testImage)), &frame),
                "an unreadable frame is shown as 0 x 0");
    question.texts.push_back("test image PICT 9000, " + std::to_string(frame.right - frame.left) +
                             " x " + std::to_string(frame.bottom - frame.top));
  }
  const platform::Answer answer = platform::Ask(question);
  if (answer.result != noErr) return false;
  if (answer.text.size() == 4) {
    OSType codec = 0;
    for (char c : answer.text) codec = codec << 8 | UInt8(c);
    settings->codecType = codec;
  }
  const SInt64 quality = answer.item;
  settings->spatialQuality = CodecQ(quality < SInt64(codecMinQuality)        ? codecMinQuality
                                    : quality > SInt64(codecLosslessQuality) ? codecLosslessQuality
                                                                             : quality);
  return true;
}

}  // namespace

void InitQuickTimeVersion() {
  SInt32 version = 0;
  gQuickTimeVersion = Gestalt(kQuickTimeSelector, &version) == noErr ? version : 0;
}

void QueryQuickTime() { InitQuickTimeVersion(); }

void ReleaseQuickTimeObjects() {}

SInt32 GetQuickTimeVersion() { return gQuickTimeVersion; }

VQT_IEComponentInfo::~VQT_IEComponentInfo() = default;

VQTComponentList* ListGraphicsComponents(OSType componentType) {
  auto* list = new VQTComponentList;
  if (gQuickTimeVersion >= kQuickTimeVersion4) {
    const bool exporters = componentType == kGraphicsExporterComponentType;
    if (!exporters && componentType != kGraphicsImporterComponentType) return list;
    for (const draw::ImageCodecRow& row : draw::ImageCodecTable())
      if (exporters ? row.writable : row.readable)
        list->AddTail(NewComponentInfo(row, componentType));
  } else if (gQuickTimeVersion >= kQuickTimeVersion3) {
    // The PICT importer's export types, whatever type was asked for.
    for (const draw::ImageCodecRow& row : draw::ImageCodecTable()) {
      if (!row.writable) continue;
      auto* info = new VQT_IEComponentInfo;
      info->fComponentType = kGraphicsImporterComponentType;
      info->fComponentSubtype = row.fileType;
      info->fName.FromCString(row.name, kCharSetMacRoman);
      info->fFileType = row.fileType;
      info->fCreator = kQuickTime3ExportCreator;
      info->fExtension = row.extension;
      list->AddTail(info);
    }
  }
  return list;
}

void DisposeComponentList(VQTComponentList* list) {
  if (!list) return;
  list->RemoveAll(false);
  delete list;
}

Handle QTExportPicture(PicHandle picture, OSType subtype) {
  if (!picture || !*picture || !HasExportAndImport()) return nullptr;
  const draw::ImageCodecRow* row = draw::FindImageCodec(subtype);
  if (!row || !row->writable) return nullptr;
  Handle pict = reinterpret_cast<Handle>(picture);
  // The file's bytes go through room kept between exports; only the
  // handle given back is new.
  static thread_local std::vector<UInt8> bytes;
  Handle exported = nullptr;
  if (draw::ExportPictureBytes(HandleBytes(pict), GetHandleSize(pict), subtype,
                               draw::kDefaultJpegQuality, &bytes) == noErr)
    exported = NewHandleWithBytes(bytes);
  if (bytes.capacity() > kKeptExportBytes) std::vector<UInt8>().swap(bytes);
  return exported;
}

PicHandle ImportPictureFromData(Handle data) {
  if (!data || !*data || !HasExportAndImport()) return nullptr;
  PicHandle picture = nullptr;
  (void)PictureOfImageBytes(HandleBytes(data), GetHandleSize(data), &picture);
  return picture;
}

PicHandle ImportPictureFile(VFile* file, SInt32* error) {
  Handle bytes = nullptr;
  PicHandle picture = nullptr;
  SInt32 code = ReadWholeFile(file, &bytes);
  if (code == 0) {
    code = PictureOfImageBytes(HandleBytes(bytes), GetHandleSize(bytes), &picture);
    DisposeHandle(bytes);
  }
  if (error) *error = code;
  return picture;
}

OSErr ExportPictureToFile(VFile* file, PicHandle picture, OSType fileType, bool showDialog) {
  if (!picture) return noErr;
  if (!file || !*picture) return paramErr;
  const draw::ImageCodecRow* row = draw::FindImageCodec(fileType);
  if (!row || !row->writable) return kCantFindHandlerErr;
  Handle pict = reinterpret_cast<Handle>(picture);
  PictDocumentHeader header(pict);
  if (header.Error() != noErr) return header.Error();
  std::vector<UInt8> bytes;
  OSErr err = draw::ExportPictureBytes(HandleBytes(pict) + draw::kPictDocumentHeaderSize,
                                       GetHandleSize(pict) - draw::kPictDocumentHeaderSize,
                                       fileType, draw::kDefaultJpegQuality, &bytes);
  if (err != noErr) return err;
  if (bytes.size() > size_t(0x7FFFFFFF)) return memFullErr;
  FSSpec spec{};
  err = showDialog ? AskExportFile(file, &spec) : FileSpecification(file, &spec);
  if (err != noErr) return err;
  err = FSpWriteFileReplacing(spec, bytes.data(), SInt32(bytes.size()), fileType, 0);
  // The file object names the chosen file only once it holds the picture.
  if (err == noErr && showDialog) err = OSErr(file->SetFSSpec(spec));
  return err;
}

bool RequestImageCompressionSettings(SCSpatialSettings* settings) {
  if (!settings || gQuickTimeVersion <= 0) return false;
  PicHandle testImage = GetPicture(kCompressionTestImageId);
  if (testImage) HNoPurge(reinterpret_cast<Handle>(testImage));
  SCSpatialSettings asked = *settings;
  const bool accepted = AskCompressionSettings(&asked, testImage);
  if (accepted) *settings = asked;
  if (testImage) ReleaseResource(reinterpret_cast<Handle>(testImage));
  return accepted;
}

OSErr QTCompressPicture(const VImageData* source, VImageData* destination,
                        const SCSpatialSettings* settings) {
  if (!source || !destination || !settings) return paramErr;
  auto sourcePicture = reinterpret_cast<PicHandle>(source->GetHandle());
  if (!sourcePicture || !*sourcePicture) return paramErr;
  Handle target = destination->GetHandle();
  const bool made = target == nullptr;
  if (made) {
    target = NewHandle(0);
    if (!target) return memFullErr;
  }
  const OSErr err = CompressPicture(sourcePicture, reinterpret_cast<PicHandle>(target),
                                    settings->spatialQuality, settings->codecType);
  if (made) {
    if (err == noErr)
      destination->SetHandle(target, true);
    else
      DisposeHandle(target);
  }
  return err;
}

PicHandle NewEmptyPicture() {
  GrafPtr current = nullptr;
  GetPort(&current);
  // A program without a window has no current port: one is made for the
  // recording.
  CGrafPtr own = current ? nullptr : CreateNewPort();
  if (own) SetPort(reinterpret_cast<GrafPtr>(own));
  const Rect empty{0, 0, 0, 0};
  PicHandle picture = OpenPicture(&empty);
  if (picture) ClosePicture();
  if (own) {
    SetPort(nullptr);
    DisposePort(own);
  }
  return picture;
}

VFile* ChoosePictureFile(void* window) {
  VGetFileDialogFilter set(Framework().resFile, kPictureFileDialogId);
  set.SetParentWindow(window);
  return GetFileDialog(&set, nullptr);
}

void AddQuickTimeImportTypes(VGetFileDialogFilter* dialogFilter, VFileFilter* fileFilter) {
  VSystem* system = Framework().system;
  if (!system || !fileFilter) return;
  for (const draw::ImageCodecRow& row : draw::ImageCodecTable()) {
    if (!row.readable) continue;
    OSType type = system->MapFileType(row.fileType, false, nullptr);
    if (type == 0) {
      // Registered with its extension, so that a file that carries no
      // Finder type (most files on Linux) is still recognised by its name.
      OSType extension = row.extension;
      VSystem::NormalizeTypeCode(&extension);
      system->RegisterFileType(row.fileType, extension, row.fileType);
      type = row.fileType;
      if (dialogFilter) dialogFilter->NoteRegisteredType(type);
    }
    fileFilter->AddType(type, 0);
    if (dialogFilter) dialogFilter->AddAcceptedType(type);
  }
}

void AddGraphicsImporterTypes(VGetFileDialogFilter* dialogFilter, VFileFilter* fileFilter) {
  AddQuickTimeImportTypes(dialogFilter, fileFilter);
}

VNavTranslator::VNavTranslator(const NavReplyRecord& reply, bool translateAsCopy)
    : fTranslateAsCopy(translateAsCopy ? 1 : 0), fReply(reply) {}

VNavTranslator::~VNavTranslator() {
  IgnoreError(NavDisposeReply(&fReply), "nothing is left to do");
}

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
