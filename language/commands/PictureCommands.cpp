#include "language/commands/PictureCommands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PathConversions.h"
#include "framework/system/PictureGifHooks.h"
#include "framework/system/QuickTimePictures.h"
#include "framework/system/VFile.h"
#include "framework/system/VImageData.h"
#include "language/commands/BlobVariableCommands.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/commands/DocumentDialogs.h"
#include "language/commands/PictureImages.h"
#include "language/commands/WirelessBitmapHooks.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/PictureTrailer.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/VolumeFolderIds.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

constexpr UInt8 kPictureStarMarker = 3;
constexpr SInt16 kErrPictureDestination = 64;
constexpr SInt16 kPictureArrayFillingItem = 62;
constexpr SInt16 kPictureBlobItem = 105;
constexpr SInt32 kDefaultThumbnailSide = 48;
constexpr Fixed kPictureResolution72 = 0x00480000;
constexpr SInt16 kExtendedPictureHeader = -2;
constexpr OSType kPictType = MakeOSType("PICT");
constexpr OSType kGifFormat = MakeOSType("GIFf");
constexpr OSType kWbmpFormat = MakeOSType("WBMP");

// A picture parameter's PICT data: its handle and the byte count before the
// trailer (0 for an empty picture or one too short to hold a trailer).
struct PictureBytes {
  Handle handle = nullptr;
  SInt64 size = 0;
  const UInt8* Data() const {
    return handle != nullptr && *handle != nullptr ? reinterpret_cast<const UInt8*>(*handle)
                                                   : nullptr;
  }
};

PictureBytes PictureArgument(CommandArgs* args, SInt16 i, LangValue* buffer) {
  PictureBytes bytes;
  bytes.handle = GetArgumentHandle(*args, i, kPictureType, buffer);
  if (bytes.handle != nullptr && *bytes.handle != nullptr) {
    const Size size = GetHandleSize(bytes.handle);
    bytes.size = size >= PictureTrailer::kSize ? size - PictureTrailer::kSize : 0;
  }
  return bytes;
}

// Gives PICT data (the caller's handle) a zero trailer and makes it the
// picture of parameter i. A memory error leaves the parameter unchanged.
OSErr StorePicture(CommandArgs* args, SInt16 i, Handle pict) {
  const OSErr err = AppendPictureTrailer(pict, PictureTrailer{});
  if (err != noErr) {
    DisposeHandle(pict);
    return err;
  }
  SetArgumentHandle(*args, i, pict, kPictureType);
  return noErr;
}

void StoreEmptyPicture(CommandArgs* args, SInt16 i) {
  SetArgumentHandle(*args, i, nullptr, kPictureType);
}

OSType FourCharCode(ConstStr255Param text) {
  UInt8 code[4] = {' ', ' ', ' ', ' '};
  std::memcpy(code, text + 1, std::min<size_t>(text[0], 4));
  return platform::ReadBE32(code);
}

OSType LowerCaseCode(OSType code) {
  OSType out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    UInt8 c = UInt8(code >> shift);
    if (c >= 'A' && c <= 'Z') c = UInt8(c - 'A' + 'a');
    out |= OSType(c) << shift;
  }
  return out;
}

void SetDocumentPath(const std::string& path) {
  Str255 text;
  text[0] = UInt8(std::min<size_t>(path.size(), 255));
  std::memcpy(text + 1, path.data(), text[0]);
  SetDocumentVariable(text);
}

// PICT data without its trailer, in a new handle (the caller's); null for an
// empty picture or when memory is short (*err says which).
Handle PictureWithoutTrailer(const PictureBytes& picture, OSErr* err) {
  *err = picture.size > 0 ? noErr : paramErr;
  if (*err != noErr) return nullptr;
  Handle h = NewHandle(Size(picture.size));
  if (h == nullptr) {
    *err = memFullErr;
    return nullptr;
  }
  std::memcpy(*h, picture.Data(), size_t(picture.size));
  return h;
}

// The built-in encoders' data for the picture in a new handle (the
// caller's): GIF through the program's picture-to-GIF conversion (no data
// for an empty picture or one that does not convert), WBMP through the
// wireless bitmap conversion (one white pixel for an empty picture), both
// of the forms and handed a copy of the picture without its trailer.
// memFullErr; any other failure leaves *data null.
OSErr BuiltInPictureData(const PictureBytes& picture, OSType format, Handle* data) {
  *data = nullptr;
  const bool wbmp = format == kWbmpFormat;
  const auto convertGif = CurrentPictureGifHooks().convertPictureToGif;
  const auto convertWbmp = CurrentWirelessBitmapHooks().pictureToWBMP;
  if (wbmp ? convertWbmp == nullptr : convertGif == nullptr) return noErr;
  if (picture.size == 0) return wbmp ? convertWbmp(nullptr, data) : OSErr(noErr);
  OSErr err = noErr;
  Handle pict = PictureWithoutTrailer(picture, &err);
  if (pict == nullptr) return err;
  err = wbmp ? convertWbmp(pict, data) : convertGif(pict, data);
  DisposeHandle(pict);
  return err;
}

// The picture commands need the QuickTime layer for recompression.
bool QuickTimeAvailable() { return GetQuickTimeVersion() > 0; }

// Recompresses PICT data (no trailer) with the codec and quality into a new
// handle (the caller's). The compressor's error otherwise; the data is
// never changed.
OSErr RecompressPicture(Handle pict, OSType codec, SInt32 quality, Handle* out) {
  *out = nullptr;
  VPictData source(pict, false);
  VPictData destination;
  SCSpatialSettings settings{};
  settings.codecType = codec;
  settings.spatialQuality = CodecQ(std::max<SInt32>(quality, 0));
  const OSErr err = QTCompressPicture(&source, &destination, &settings);
  (void)source.DetachHandle();
  if (err == noErr) *out = destination.DetachHandle();
  return *out != nullptr || err != noErr ? err : OSErr(memFullErr);
}

// Records a new picture of the world's rectangle that copies its pixels
// onto themselves (CopyBits in dither-copy mode) and disposes of the world;
// the caller's world stays current until then. The recording draws
// nothing: the pen is hidden while it runs.
OSErr RecordWorldPicture(GWorldPtr world, const Rect& rect, CGrafPtr savedPort,
                         GDHandle savedDevice, Handle* pict) {
  *pict = nullptr;
  OpenCPicParams header{};
  header.srcRect = rect;
  header.hRes = header.vRes = kPictureResolution72;
  header.version = kExtendedPictureHeader;
  PicHandle recorded = OpenCPicture(&header);
  OSErr err = memFullErr;
  if (recorded != nullptr) {
    ForeColor(blackColor);
    BackColor(whiteColor);
    const BitMap* bits = GetPortBitMapForCopyBits(world);
    CopyBits(bits, bits, &rect, &rect, ditherCopy, nullptr);
    ClosePicture();
    // A recording that ran out of memory says so by its size word.
    if (*recorded != nullptr && (**recorded).picSize != -1) {
      *pict = reinterpret_cast<Handle>(recorded);
      err = noErr;
    } else {
      KillPicture(recorded);
    }
  }
  UnlockPixels(GetGWorldPixMap(world));
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  return err;
}

// A new world of the depth and rectangle with temporary memory, made
// current with its pixels locked and erased; the caller's port and device
// are saved for RecordWorldPicture.
OSErr OpenErasedWorld(SInt16 depth, const Rect& rect, GWorldPtr* world, CGrafPtr* savedPort,
                      GDHandle* savedDevice) {
  *world = nullptr;
  if (const OSErr err = NewGWorld(world, depth, &rect, nullptr, nullptr, useTempMem); err != noErr)
    return err;
  GetGWorld(savedPort, savedDevice);
  SetGWorld(*world, nullptr);
  LockPixels(GetGWorldPixMap(*world));
  ForeColor(blackColor);
  BackColor(whiteColor);
  EraseRect(&rect);
  return noErr;
}

// A thumbnail: the picture played into the drawn rectangle of an erased
// world of the depth and the thumbnail's size, recorded as a picture.
OSErr DrawnThumbnail(Handle source, const ThumbnailGeometry& layout, SInt16 depth, Handle* pict) {
  *pict = nullptr;
  GWorldPtr world = nullptr;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  const OSErr err = OpenErasedWorld(depth, layout.thumbnail, &world, &savedPort, &savedDevice);
  if (err != noErr) return err;
  DrawPicture(reinterpret_cast<PicHandle>(source), &layout.drawn);
  return RecordWorldPicture(world, layout.thumbnail, savedPort, savedDevice, pict);
}

// The application's icons of a document and a folder ('cicn' resources).
constexpr SInt16 kDocumentIconId = 700;
constexpr SInt16 kFolderIconId = 701;

// A document's icon drawn into a white 32-bit square of the size (0 or less:
// the icon's own size), scaled to fill it, recorded as a picture. fnfErr
// for a document that does not exist, resNotFound without the icon.
OSErr DocumentIconPicture(const FSSpec& spec, SInt32 size, Handle* pict) {
  *pict = nullptr;
  FSRef ref;
  FSCatalogInfo info;
  if (FSpMakeFSRef(spec, &ref) != noErr || FSGetCatalogInfo(ref, &info) != noErr) return fnfErr;
  CIconHandle icon = GetCIcon(info.isFolder ? kFolderIconId : kDocumentIconId);
  if (icon == nullptr) return ResError() != noErr ? ResError() : OSErr(resNotFound);
  const Rect bounds = (**icon).iconPMap.bounds;
  const SInt32 side = size > 0 ? std::min<SInt32>(size, platform::draw::kLargestImageSide)
                               : bounds.right - bounds.left;
  const Rect square{0, 0, SInt16(side), SInt16(side)};
  GWorldPtr world = nullptr;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  OSErr err = OpenErasedWorld(32, square, &world, &savedPort, &savedDevice);
  if (err == noErr) {
    PlotCIcon(&square, icon);
    err = RecordWorldPicture(world, square, savedPort, savedDevice, pict);
  }
  DisposeCIcon(icon);
  return err;
}

}  // namespace

OSType CompressPictureFileCodec(OSType codec) {
  static constexpr OSType kCodecs[] = {MakeOSType("rpza"), MakeOSType("jpeg"), MakeOSType("rle "),
                                       MakeOSType("raw "), MakeOSType("smc "), MakeOSType("cvid")};
  const auto known = [](OSType c) { return std::find(std::begin(kCodecs), std::end(kCodecs), c); };
  if (known(codec) != std::end(kCodecs)) return codec;
  const OSType lower = LowerCaseCode(codec);
  return known(lower) != std::end(kCodecs) ? lower : codec;
}

ThumbnailGeometry ThumbnailLayout(SInt32 pw, SInt32 ph, SInt32 width, SInt32 height, SInt32 mode) {
  const SInt32 w = width > 0 ? width : kDefaultThumbnailSide;
  const SInt32 h = height > 0 ? height : kDefaultThumbnailSide;
  if (mode != 2 && mode != 5) mode = 6;
  SInt64 dw = w, dh = h;
  if (mode != 2 && (pw > w || ph > h) && pw > 0 && ph > 0) {
    if (SInt64(w) * ph < SInt64(h) * pw) {
      dw = w;
      dh = SInt64(w) * ph / pw;
    } else {
      dh = h;
      dw = SInt64(h) * pw / ph;
    }
    // A sliver still keeps one row or column.
    dw = std::max<SInt64>(dw, 1);
    dh = std::max<SInt64>(dh, 1);
  }
  ThumbnailGeometry g{};
  if (mode == 5) {
    g.thumbnail = Rect{0, 0, SInt16(dh), SInt16(dw)};
    g.drawn = g.thumbnail;
    return g;
  }
  g.thumbnail = Rect{0, 0, SInt16(h), SInt16(w)};
  const auto left = SInt16((w - dw) / 2), top = SInt16((h - dh) / 2);
  g.drawn = Rect{top, left, SInt16(top + dh), SInt16(left + dw)};
  return g;
}

// 678: a picture document or image file into a picture, through the
// graphics importers.
void Command678(CommandArgs* args, const CommandConstants&) {
  if (args->count != 2) return;
  SetOK(0);
  Str255 path;
  ParamText(args, 1, path, 255);
  DocumentReply reply;
  // An empty name asks for the file; the daemon's Responder cancels.
  (void)OpenDocumentDialog(path, kAnyDocumentType, false, &reply, nullptr, false, false);
  OSErr err = path[0] != 0 && reply.good != 0 ? noErr : fnfErr;
  Handle pict = nullptr;
  if (err == noErr) {
    VFile file(reply.spec);
    SInt32 code = 0;
    pict = reinterpret_cast<Handle>(ImportPictureFile(&file, &code));
    if (pict == nullptr) err = code == 100 ? memFullErr : paramErr;
  }
  std::string fullPath;
  if (err == noErr && !FSSpecToHFSPath(reply.spec, &fullPath))
    fullPath.assign(reinterpret_cast<const char*>(path + 1), path[0]);
  if (err == noErr) err = StorePicture(args, 2, pict);
  if (err != noErr) {
    SetDocumentPath("");
    return;
  }
  SetDocumentPath(fullPath);
  SetOK(1);
}

// 680: a picture into a document of an export format, through the graphics
// exporters. The exporter writes beside the document and puts it in its
// place in one step: a failed export keeps the document that was there.
void Command680(CommandArgs* args, const CommandConstants&) {
  if (args->count < 2) return;
  OSType type = kPictType;
  if (args->count >= 3 && OperatorMarker(args, 3) != kPictureStarMarker) {
    Str255 text;
    ParamText(args, 3, text, 255);
    if (text[0] != 4) return;
    type = FourCharCode(text);
  }
  SetOK(0);
  LangValue buffer;
  const PictureBytes picture = PictureArgument(args, 2, &buffer);
  OSErr err = noErr;
  Handle pict = PictureWithoutTrailer(picture, &err);
  Str255 path;
  ParamText(args, 1, path, 255);
  const bool ask = path[0] == 0;
  FSSpec spec{};
  if (err == noErr) {
    // Asking starts from an unnamed picture in the database folder.
    const std::string name = ask ? std::string("Picture")
                                 : std::string(reinterpret_cast<const char*>(path + 1), path[0]);
    err = ResolveCommandPath(name, &spec);
    // A missing document is made; a missing folder leaves the name empty.
    if (err == fnfErr && spec.name[0] != 0) err = noErr;
  }
  std::string fullPath;
  if (err == noErr) {
    VFile file(spec);
    err = ExportPictureToFile(&file, reinterpret_cast<PicHandle>(pict), type, ask);
    if (err == noErr && (file.GetFSSpec(&spec) != noErr || !FSSpecToHFSPath(spec, &fullPath)))
      fullPath.assign(reinterpret_cast<const char*>(path + 1), path[0]);
  }
  if (pict != nullptr) DisposeHandle(pict);
  SetDocumentPath(err == noErr ? fullPath : "");
  if (err == noErr) SetOK(1);
}

// 681: the export formats' types and names, as the exporters list them.
void Command681(CommandArgs* args, const CommandConstants&) {
  if (args->count < 1) return;
  ComponentListPtr exporters(ListGraphicsComponents(kGraphicsExporterComponentType));
  for (SInt16 i = 1; i <= std::min<SInt16>(args->count, 2); ++i) {
    PrepareTextArrayArgument(*args, i, 0);
    for (SInt32 k = 1; k <= exporters->GetCount(); ++k) {
      const auto* exporter = static_cast<const VQT_IEComponentInfo*>(exporters->GetAt(k));
      Str255 element;
      if (i == 1) {
        element[0] = 4;
        platform::WriteBE32(element + 1, exporter->GetComponentSubtype());
      } else {
        exporter->GetName().ToPString(element, 255, kCharSetMacRoman);
      }
      AppendTextArrayElement(element);
    }
    if (exporters->GetCount() == 0) {
      Str255 pict;
      pict[0] = 4;
      platform::WriteBE32(pict + 1, kPictType);
      AppendTextArrayElement(pict);
    }
    if (LastFileError() != noErr) {
      DisposeValue(&WorkValue());
      PreviousValue() = LangValue{};
      ReportMemoryFailure(kPictureArrayFillingItem);
      return;
    }
    if (shell::LanguageErrorCode() != 0) return;
    StoreArrayArgument(*args, i, &WorkValue());
  }
}

// 682: image data in a BLOB into a picture, through the graphics importers.
void Command682(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Handle pict = nullptr;
  OSErr err = paramErr;
  if (args->count == 2 && QuickTimeAvailable()) {
    LangValue buffer;
    Handle blob = GetArgumentBlob(*args, 1, &buffer);
    pict = reinterpret_cast<Handle>(ImportPictureFromData(blob));
    if (pict != nullptr) err = noErr;
  }
  if (err == noErr) err = StorePicture(args, 2, pict);
  if (err != noErr) {
    StoreEmptyPicture(args, 2);
    return;
  }
  SetOK(1);
}

// 671 and 692: a picture as image data in a BLOB, through the exporter of
// the format when there is one.
void Command671(CommandArgs* args, const CommandConstants&) {
  OSType format = kGifFormat;
  if (args->command != 671) {
    Str255 text;
    ParamText(args, 3, text, 255);
    format = FourCharCode(text);
    if (format == MakeOSType("jpeg")) format = MakeOSType("JPEG");
  }
  SetOK(0);
  LangValue buffer;
  const PictureBytes picture = PictureArgument(args, 1, &buffer);
  ComponentListPtr exporters(ListGraphicsComponents(kGraphicsExporterComponentType));
  bool exported = false;
  for (SInt32 k = 1; k <= exporters->GetCount() && !exported; ++k)
    exported =
        static_cast<const VQT_IEComponentInfo*>(exporters->GetAt(k))->GetComponentSubtype() ==
        format;
  Handle data = nullptr;
  if (exported) {
    OSErr err = noErr;
    Handle pict = PictureWithoutTrailer(picture, &err);
    if (err == memFullErr) {
      SetArgumentBlob(*args, 2, nullptr);
      shell::ReportCommandError(kPictureBlobItem, memFullErr);
      return;
    }
    if (pict != nullptr) {
      data = QTExportPicture(reinterpret_cast<PicHandle>(pict), format);
      DisposeHandle(pict);
    }
  }
  // Without an exporter's data the program's own encoders write GIF and
  // wireless bitmaps; any other format gives an empty BLOB.
  if (data == nullptr && (format == kGifFormat || format == kWbmpFormat)) {
    const OSErr err = BuiltInPictureData(picture, format, &data);
    if (err == memFullErr) {
      SetArgumentBlob(*args, 2, nullptr);
      shell::ReportCommandError(kPictureBlobItem, memFullErr);
      return;
    }
  }
  SetArgumentBlob(*args, 2, data);
  SetOK(1);
}

// 679: a thumbnail of the picture.
void Command679(CommandArgs* args, const CommandConstants&) {
  if (args->count < 2) return;
  LangValue buffer;
  const PictureBytes picture = PictureArgument(args, 1, &buffer);
  Rect frame;
  if (picture.size == 0 || platform::ReadPictFrame(picture.Data(), picture.size, &frame) != noErr)
    return;
  SInt32 width = 0, height = 0, mode = 6, depth = 0;
  (void)GetOptionalLongArgument(*args, 3, &width);
  (void)GetOptionalLongArgument(*args, 4, &height);
  (void)GetOptionalLongArgument(*args, 5, &mode);
  (void)GetOptionalLongArgument(*args, 6, &depth);
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32) depth = 0;
  const ThumbnailGeometry layout =
      ThumbnailLayout(frame.right - frame.left, frame.bottom - frame.top, width, height, mode);
  Handle pict = nullptr;
  OSErr err = DrawnThumbnail(picture.handle, layout, SInt16(depth), &pict);
  if (err == noErr) err = StorePicture(args, 2, pict);
  if (err != noErr) shell::ReportCommandError(kThumbnailItem, err);
}

// 356: the picture's size, trailer included.
void Command356(CommandArgs* args, const CommandConstants&) {
  LangValue buffer;
  Handle h = GetArgumentHandle(*args, 1, kPictureType, &buffer);
  SetNumber(args, h != nullptr && *h != nullptr ? GetHandleSize(h) : 0);
}

// 457: the frame's width and height and the trailer's words.
void Command457(CommandArgs* args, const CommandConstants&) {
  LangValue buffer;
  const PictureBytes picture = PictureArgument(args, 1, &buffer);
  SInt32 values[5] = {0, 0, 0, 0, 0};
  if (picture.size >= 10) {
    const UInt8* p = picture.Data();
    values[0] = SInt32(SInt16(platform::ReadBE16(p + 8))) - SInt16(platform::ReadBE16(p + 4));
    values[1] = SInt32(SInt16(platform::ReadBE16(p + 6))) - SInt16(platform::ReadBE16(p + 2));
  }
  if (const UInt8* at = PictureTrailerBytes(picture.handle)) {
    const PictureTrailer trailer = PictureTrailer::Read(at);
    values[2] = trailer.vertical;
    values[3] = trailer.horizontal;
    values[4] = trailer.mode;
  }
  for (SInt16 i = 2; i <= std::min<SInt16>(args->count, 6); ++i)
    SetArgumentLong(*args, i, values[i - 2]);
}

// 357: a PICT document into a picture field or variable.
void Command357(CommandArgs* args, const CommandConstants&) {
  if (args->count < 4) return;
  const UInt8 destination = GetArgumentType(*args, 4);
  if (destination != kPictureType && destination != kPictureFieldType &&
      destination != kUndefinedType) {
    (void)RaiseArgumentError(kErrPictureDestination);
    return;
  }
  if (!QuickTimeAvailable()) {
    shell::ReportCommandError(kPictureCompressItem, -9955);
    return;
  }
  Str255 codecText;
  ParamText(args, 2, codecText, 255);
  const OSType codec = codecText[0] != 0 ? FourCharCode(codecText) : 0;
  const SInt32 quality = ParamLong(args, 3);
  const auto fork = SInt16(ParamLong(args, 1));
  SInt64 size = 0;
  OSErr err = FSGetForkSize(fork, &size);
  size -= kPictDocumentHeaderSize;
  if (err == noErr && size < 0) err = eofErr;
  if (err == noErr && size > SInt64(0x7FFFFFFF) - PictureTrailer::kSize) err = memFullErr;
  Handle pict = nullptr;
  if (err == noErr) {
    pict = NewHandle(Size(size));
    if (pict == nullptr) err = memFullErr;
  }
  SInt32 read = 0;
  if (err == noErr && size > 0)
    err = FSReadFork(fork, fsFromStart, kPictDocumentHeaderSize, SInt32(size), *pict, &read);
  if (err == noErr && size > 0 && read != size) err = eofErr;
  if (err == noErr && codec != 0) {
    Handle compressed = nullptr;
    err = RecompressPicture(pict, codec, quality, &compressed);
    if (err == noErr) {
      DisposeHandle(pict);
      pict = compressed;
    }
  }
  if (err == noErr) {
    err = StorePicture(args, 4, pict);
    pict = nullptr;
  }
  if (pict != nullptr) DisposeHandle(pict);
  if (err != noErr) shell::ReportCommandError(kPictureDocumentReadItem, err);
}

// 358: a picture as a PICT document into the open document.
void Command358(CommandArgs* args, const CommandConstants&) {
  if (args->count < 2) return;
  const UInt8 type = GetArgumentType(*args, 2);
  if (type != kPictureType && type != kPictureFieldType) {
    (void)RaiseArgumentError(kErrPictureDestination);
    return;
  }
  LangValue buffer;
  const PictureBytes picture = PictureArgument(args, 2, &buffer);
  const auto fork = SInt16(ParamLong(args, 1));
  std::vector<UInt8> data(size_t(kPictDocumentHeaderSize), 0);
  if (picture.size > 0) data.insert(data.end(), picture.Data(), picture.Data() + picture.size);
  SInt32 written = 0;
  OSErr err = FSWriteFork(fork, fsFromStart, 0, SInt32(data.size()), data.data(), &written);
  if (err == noErr) err = FSSetForkSize(fork, fsFromStart, SInt64(data.size()));
  if (err != noErr) shell::ReportCommandError(kPictureDocumentWriteItem, err);
}

// 355: recompressing a picture with a codec; the picture keeps its trailer.
// A failed compression leaves the picture as it was and is reported.
void Command355(CommandArgs* args, const CommandConstants&) {
  LangValue buffer;
  const PictureBytes picture =
      args->count >= 1 ? PictureArgument(args, 1, &buffer) : PictureBytes{};
  if (args->count != 3 || picture.size == 0 || !QuickTimeAvailable()) {
    shell::ReportCommandError(kPictureCompressItem, -9955);
    return;
  }
  Str255 codecText;
  ParamText(args, 2, codecText, 255);
  OSType codec = FourCharCode(codecText);
  if (codec == MakeOSType("JPEG")) codec = kJPEGCodecType;
  const SInt32 quality = ParamLong(args, 3);
  PictureTrailer trailer{};
  if (const UInt8* at = PictureTrailerBytes(picture.handle)) trailer = PictureTrailer::Read(at);
  OSErr err = noErr;
  Handle pict = PictureWithoutTrailer(picture, &err);
  Handle compressed = nullptr;
  if (err == noErr) err = RecompressPicture(pict, codec, quality, &compressed);
  if (pict != nullptr) DisposeHandle(pict);
  if (err == noErr) {
    err = AppendPictureTrailer(compressed, trailer);
    if (err != noErr) DisposeHandle(compressed);
  }
  if (err != noErr) {
    shell::ReportCommandError(kPictureCompressItem, err);
    return;
  }
  SetArgumentHandle(*args, 1, compressed, kPictureType);
}

// 359: recompressing a PICT document in place: the picture after the
// document header is read, compressed and written back over it.
void Command359(CommandArgs* args, const CommandConstants&) {
  if (args->count < 3) return;
  if (!QuickTimeAvailable()) {
    shell::ReportCommandError(kPictureCompressItem, -9955);
    return;
  }
  const auto fork = SInt16(ParamLong(args, 1));
  Str255 codecText;
  ParamText(args, 2, codecText, 255);
  const OSType codec = CompressPictureFileCodec(FourCharCode(codecText));
  const SInt32 quality = ParamLong(args, 3);
  SInt64 size = 0;
  OSErr err = FSGetForkSize(fork, &size);
  size -= kPictDocumentHeaderSize;
  if (err == noErr && size <= 0) err = eofErr;
  if (err == noErr && size > SInt64(0x7FFFFFFF)) err = memFullErr;
  Handle pict = nullptr;
  if (err == noErr) {
    pict = NewHandle(Size(size));
    if (pict == nullptr) err = memFullErr;
  }
  SInt32 read = 0;
  if (err == noErr)
    err = FSReadFork(fork, fsFromStart, kPictDocumentHeaderSize, SInt32(size), *pict, &read);
  if (err == noErr && read != size) err = eofErr;
  Handle compressed = nullptr;
  if (err == noErr) err = RecompressPicture(pict, codec, quality, &compressed);
  if (pict != nullptr) DisposeHandle(pict);
  if (err == noErr) {
    const auto length = SInt32(GetHandleSize(compressed));
    SInt32 written = 0;
    HLock(compressed);
    err = FSWriteFork(fork, fsFromStart, kPictDocumentHeaderSize, length, *compressed, &written);
    HUnlock(compressed);
    if (err == noErr)
      err = FSSetForkSize(fork, fsFromStart, SInt64(kPictDocumentHeaderSize) + length);
  }
  if (compressed != nullptr) DisposeHandle(compressed);
  if (err != noErr) shell::ReportCommandError(kPictureCompressItem, err);
}

// 700: a document's icon. There is no desktop to ask: a folder has the
// application's folder icon and any other document its document icon.
void Command700(CommandArgs* args, const CommandConstants&) {
  if (args->count < 2) return;
  SetOK(0);
  Str255 path;
  ParamText(args, 1, path, 255);
  SInt32 size = 0;
  (void)GetOptionalLongArgument(*args, 3, &size);
  DocumentReply reply;
  (void)OpenDocumentDialog(path, kAnyDocumentType, true, &reply, nullptr, false, false);
  Handle pict = nullptr;
  OSErr err = reply.good != 0 ? DocumentIconPicture(reply.spec, size, &pict) : OSErr(fnfErr);
  if (err == noErr) err = StorePicture(args, 2, pict);
  if (err != noErr) {
    StoreEmptyPicture(args, 2);
    return;
  }
  SetOK(1);
}

void RegisterPictureCommands() {
  RegisterCommandRoutine(355, Command355);
  RegisterCommandRoutine(356, Command356);
  RegisterCommandRoutine(357, Command357);
  RegisterCommandRoutine(358, Command358);
  RegisterCommandRoutine(359, Command359);
  RegisterCommandRoutine(457, Command457);
  RegisterCommandRoutine(671, Command671);
  RegisterCommandRoutine(692, Command671);
  RegisterCommandRoutine(678, Command678);
  RegisterCommandRoutine(679, Command679);
  RegisterCommandRoutine(680, Command680);
  RegisterCommandRoutine(681, Command681);
  RegisterCommandRoutine(682, Command682);
  RegisterCommandRoutine(700, Command700);
}

}  // namespace language::commands
