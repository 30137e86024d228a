// Picture import and export through the graphics importers ('grip') and
// exporters ('grex'). There is no QuickTime on Linux: the one component table
// of the drawing layer (platform/draw/ImageCodecs.h) stands for its
// components, and the image libraries behind each row do the work. What goes
// in and what comes out is QuickTime's: picture handles, component lists,
// the spatial settings record, Mac OS error codes.
//
// The QuickTime version is read once at framework start-up from
// Gestalt('qtim') and decides what the lists hold: 4.0 and later the table's
// rows, 3.x the export types of the PICT importer (creator 'ogle'), older or
// none an empty list. Export, data import and the settings dialog answer
// nothing before 4.0; file import makes no version check.
//
// Nothing here raises an error dialog. Whatever would wait for a person (the
// export dialog, the compression settings, the picture file chooser) is one
// question to the Responder; the daemon's policy cancels.
#pragma once

#include <memory>
#include <string>

#include "framework/core/VArrayListOf.h"
#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/VFile.h"
#include "platform/MacTypes.h"
#include "platform/Navigation.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/Pictures.h"

class VImageData;
class VFileFilter;
class VGetFileDialogFilter;

constexpr OSType kGraphicsExporterComponentType = 'grex';
constexpr OSType kGraphicsImporterComponentType = 'grip';
// The creator of the 3.x export types.
constexpr OSType kQuickTime3ExportCreator = 'ogle';
// Versions compare as integers.
constexpr SInt32 kQuickTimeVersion3 = 0x03000000;
constexpr SInt32 kQuickTimeVersion4 = 0x04000000;

// Reads the version (0 when Gestalt fails); InitFramework calls it once.
void InitQuickTimeVersion();
// The start and end of the QuickTime layer under the names the framework's
// start-up uses: the first forwards to InitQuickTimeVersion, the second has
// nothing to release.
void QueryQuickTime();
void ReleaseQuickTimeObjects();
SInt32 GetQuickTimeVersion();

// One importer or exporter.
class VQT_IEComponentInfo : public VObject {
 public:
  VQT_IEComponentInfo() = default;
  ~VQT_IEComponentInfo() override;

  OSType GetComponentType() const { return fComponentType; }
  OSType GetComponentSubtype() const { return fComponentSubtype; }
  const VStr<255>& GetName() const { return fName; }
  const VStr<255>& GetInformation() const { return fInformation; }
  OSType GetDefaultFileType() const { return fFileType; }
  OSType GetDefaultCreator() const { return fCreator; }
  // The extension as a four-character code ('png ').
  OSType GetDefaultExtension() const { return fExtension; }

  OSType fComponentType = 0;
  OSType fComponentSubtype = 0;
  VStr<255> fName;
  VStr<255> fInformation;
  OSType fFileType = 0;
  OSType fCreator = 0;
  OSType fExtension = 0;
};

using VQTComponentList = VArrayListPtrOf<VObject*>;

// Deletes the list and its elements, as its owner must (removing every
// element without keeping it, then deleting the list). Null is ignored.
void DisposeComponentList(VQTComponentList* list);
struct ComponentListDeleter {
  void operator()(VQTComponentList* list) const { DisposeComponentList(list); }
};
using ComponentListPtr = std::unique_ptr<VQTComponentList, ComponentListDeleter>;

// A new list (the caller owns it and its elements) of the components of the
// type ('grex' or 'grip'): see the version rules above.
VQTComponentList* ListGraphicsComponents(OSType componentType);

// A new handle (the caller owns it) holding the picture exported in the
// format of the subtype ('PNGf', 'JPEG', 'GIFf', 'TIFF', 'BMPf', 'PICT'), or
// null: no picture, QuickTime older than 4.0, no exporter for the subtype, a
// picture that cannot be played or memory short. No handle is left behind
// when the answer is null.
[[nodiscard]] Handle QTExportPicture(PicHandle picture, OSType subtype);

// A new picture (the caller owns it) of image data in any format a row of
// the table reads, recognised by its first bytes; null for a null handle,
// QuickTime older than 4.0 or data no importer takes.
[[nodiscard]] PicHandle ImportPictureFromData(Handle data);

// A new picture of the file's image data, or null. *error (may be null): 0,
// 100 when memory ran out, 600 for any other failure (no importer, damaged
// data, a file that cannot be read).
[[nodiscard]] PicHandle ImportPictureFile(VFile* file, SInt32* error);

// Writes the picture as a document of the file type ('PICT' keeps the
// 512-byte document header). With the dialog, the Responder's save question
// chooses the file, which the file object then names; cancelled: -128 with
// picture and file object unchanged. The handle has its size and bytes back
// on every path. The document is written beside its place and put there in
// one step: a failed write leaves what was there. 0 and nothing done for a
// null picture.
[[nodiscard]] OSErr ExportPictureToFile(VFile* file, PicHandle picture, OSType fileType,
                                        bool showDialog);

// The standard compression dialog over the application's 'PICT' 9000 test
// image: true with the settings read back when the Responder's picker
// accepts; false (settings unchanged) when it cancels, QuickTime is missing
// or the test image is.
bool RequestImageCompressionSettings(SCSpatialSettings* settings);

// Recompresses the source's picture with the settings' codec type and
// spatial quality into the destination: 'jpeg' or 'raw '; any other codec
// answers noCodecErr (-8961), the destination untouched. Also paramErr for a
// source without a picture, memFullErr.
[[nodiscard]] OSErr QTCompressPicture(const VImageData* source, VImageData* destination,
                                      const SCSpatialSettings* settings);

// An empty picture (frame 0, 0, 0, 0), or null when memory is short.
[[nodiscard]] PicHandle NewEmptyPicture();

// The open dialog of the application's 'FGET' 9000 for the window (may be
// null): the chosen file (the caller owns it) or null.
VFile* ChoosePictureFile(void* window);

// Adds the type of every readable row of the table to the file filter and to
// the dialog filter's accepted types: the subtype mapped through
// VSystem::MapFileType, registered when the map does not know it.
void AddQuickTimeImportTypes(VGetFileDialogFilter* dialogFilter, VFileFilter* fileFilter);
// The same function under the name the open-file filter uses.
void AddGraphicsImporterTypes(VGetFileDialogFilter* dialogFilter, VFileFilter* fileFilter);

// Completes a save whose chosen format needs translation; owns the reply.
class VNavTranslator : public VFileTranslator {
 public:
  static constexpr SInt32 kTranslatorKind = 0x4E41;  // 20033
  VNavTranslator(const NavReplyRecord& reply, bool translateAsCopy);
  // Disposes the owned reply.
  ~VNavTranslator() override;
  VNavTranslator(const VNavTranslator&) = delete;
  VNavTranslator& operator=(const VNavTranslator&) = delete;

  virtual SInt32 GetKind() const { return kTranslatorKind; }
  virtual void Prepare() {}
  virtual void SetFirstSetting(SInt32 value) { fSettings[0] = value; }
  virtual void SetSecondSetting(SInt32 value) { fSettings[1] = value; }
  // NavCompleteSave with the reply, as a copy when the flag is set; true
  // when it answers no error.
  virtual bool CompleteSave();
  virtual void SetTranslateAsCopy(bool asCopy) { fTranslateAsCopy = asCopy ? 1 : 0; }

  // Closing the written file completes the save.
  bool FinishWriting(VFile* file) override;

  SInt32 GetFirstSetting() const { return fSettings[0]; }
  SInt32 GetSecondSetting() const { return fSettings[1]; }
  bool TranslatesAsCopy() const { return fTranslateAsCopy != 0; }
  const NavReplyRecord& GetReply() const { return fReply; }

 private:
  SInt32 fSettings[2] = {0, 0};
  SInt32 fTranslateAsCopy = 0;
  NavReplyRecord fReply{};
};

// The picture importer of VImageData::ImportFromFile (ImageImportHooks.h):
// ImportPictureFile's answer as the hook gives it. app/ installs it.
SInt32 ImportPictureFileForImageData(VFile* file, Handle* picture);
