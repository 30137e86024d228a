// The picture commands: pictures read from and written to image documents
// (678, 680) and PICT documents (357, 358), image data in BLOBs (682, 671,
// 692), the export formats (681), thumbnails (679), sizes and properties
// (356, 457), document icons (700) and recompression (355, 359).
//
// Images are read, written and recompressed through the framework's graphics
// importers, exporters and compressor (framework/system/QuickTimePictures.h),
// which stand on the drawing layer's one table of image formats; GIF and
// wireless bitmaps that no exporter gives are written by the codec layer's
// own writers. PICT data read from a document keeps its version and
// drawing. Thumbnails and document icons are drawn into an offscreen world
// and recorded as a picture of its pixels; a document's icon is one of the
// application's two ('cicn' 700 for documents, 701 for folders).
#pragma once

#include "language/core/CommandDispatcher.h"
#include "platform/MacTypes.h"

namespace language::commands {

// STR# 91 items of the picture commands.
inline constexpr SInt16 kPictureCompressItem = 97;
inline constexpr SInt16 kPictureDocumentReadItem = 98;
inline constexpr SInt16 kPictureDocumentWriteItem = 99;
inline constexpr SInt16 kThumbnailItem = 111;

// The codec 359 passes on: a known code as it is, else the code in lower
// case when that is known, else unchanged.
OSType CompressPictureFileCodec(OSType codec);

// A thumbnail's rectangle and the rectangle the picture is drawn into, for
// a picture of pw x ph pixels (sizes of 0 or less become 48, modes other
// than 2, 5 and 6 become 6).
struct ThumbnailGeometry {
  Rect thumbnail;
  Rect drawn;
};
ThumbnailGeometry ThumbnailLayout(SInt32 pw, SInt32 ph, SInt32 width, SInt32 height, SInt32 mode);

void Command355(CommandArgs* args, const CommandConstants& constants);
void Command356(CommandArgs* args, const CommandConstants& constants);
void Command357(CommandArgs* args, const CommandConstants& constants);
void Command358(CommandArgs* args, const CommandConstants& constants);
void Command359(CommandArgs* args, const CommandConstants& constants);
void Command457(CommandArgs* args, const CommandConstants& constants);
// 671 (GIF) and 692 (a format given as parameter 3).
void Command671(CommandArgs* args, const CommandConstants& constants);
void Command678(CommandArgs* args, const CommandConstants& constants);
void Command679(CommandArgs* args, const CommandConstants& constants);
void Command680(CommandArgs* args, const CommandConstants& constants);
void Command681(CommandArgs* args, const CommandConstants& constants);
void Command682(CommandArgs* args, const CommandConstants& constants);
void Command700(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
