// The chart document's drawing objects and the arrays that hold them.
//
// An object is one relocatable block. Its stored image (the bytes a chart
// document holds for it, docs/formats/chart-objects.md) stays big-endian at
// its offsets, read and written through the accessors below, so a document
// writer can copy it as held. The handles an object owns (its text record,
// picture, chart record, point list, member array and bitmaps) cannot live
// in that image on a 64-bit host, so they live in a host-order side part
// that precedes the image in the same block; the image keeps zeros where a
// handle was stored. Block layout:
//
//   [ChartObjectSide][stored image: ChartObjectSize(kind) bytes][link record]
//
// An object array is a host-order block {SInt16 count; count object
// handles} in drawing order (last on top), at most 32,700 entries. Arrays
// own their objects and a group owns its member array; the selection group
// is the one exception (it only refers to the document's objects and is
// freed with DisposeGroupShell).
//
// Every operation takes the area first; it supplies the default user value
// and the redraw flags. Errors are 16-bit codes: the Memory Manager's, or
// the module's (26: more than 32,700 objects).
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "chart/editor/ChartOffscreenImage.h"
#include "platform/MacTypes.h"

struct ChartArea;

// Object kinds (byte 0 of the image).
enum : UInt8 {
  kChartTextObject = 1,
  kChartPictureObject = 2,
  kChartGraphObject = 3,
  kChartRotatedImageObject = 4,
  kChartRectObject = 5,
  kChartPolygonObject = 6,
  kChartArcObject = 7,
  kChartLineObject = 8,
  kChartGroupObject = 9,
};

// Flags (byte 2) and marks (byte 3).
enum : UInt8 {
  kChartObjHidden = 0x80,
  kChartObjSelected = 0x40,
  kChartObjChanged = 0x20,
  kChartObjClosed = 0x10,
  kChartObjEditing = 0x08,
  kChartObjFixedHeight = 0x04,
};
enum : UInt8 {
  kChartMarkDeleted = 0x01,
  kChartMarkUngroup = 0x02,
  kChartMarkWasSelected = 0x04,
};

inline constexpr SInt32 kChartMaxObjects = 32700;
inline constexpr OSErr kChartTooManyObjects = 26;
inline constexpr OSErr kChartOutsideDocument = 23;

// Offsets in the stored image.
namespace chartobj {
inline constexpr Size kKind = 0;
inline constexpr Size kLinkLength = 1;
inline constexpr Size kFlags = 2;
inline constexpr Size kMarks = 3;
inline constexpr Size kObjectId = 4;
inline constexpr Size kUserValue = 8;
inline constexpr Size kBounds = 12;
inline constexpr Size kAngle = 28;
inline constexpr Size kHeaderSize = 30;
// Kinds 1, 2, 4: the image cache's 22 stored bytes (zero in memory: the
// cache lives in the side part).
inline constexpr Size kImageCache = 30;
// Text block.
inline constexpr Size kTextRecord = 52;
inline constexpr Size kFieldRefs = 56;
inline constexpr Size kFramePen = 60;
// Picture.
inline constexpr Size kFitToPicture = 52;
inline constexpr Size kPictureMode = 53;
inline constexpr Size kPicture = 54;
inline constexpr Size kFieldTable = 58;
inline constexpr Size kFieldNumber = 60;
// Chart and group: the handle's place.
inline constexpr Size kChartRecord = 30;
inline constexpr Size kMembers = 30;
// Rotated image.
inline constexpr Size kSourceImage = 52;
inline constexpr Size kShownRect = 82;
inline constexpr Size kImagePaintKind = 91;
inline constexpr Size kImageColor = 92;
inline constexpr Size kImageShade = 96;
// Rectangle, polygon, arc, line.
inline constexpr Size kPen = 30;
inline constexpr Size kFill = 46;
inline constexpr Size kCornerRadius = 60;
inline constexpr Size kPoints = 60;
inline constexpr Size kArcRadiusV = 60;
inline constexpr Size kArcRadiusH = 64;
inline constexpr Size kArcCenterY = 68;
inline constexpr Size kArcCenterX = 72;
inline constexpr Size kArcStart = 76;
inline constexpr Size kArcExtent = 78;
inline constexpr Size kArrowStyle = 46;
inline constexpr Size kArrowEnds = 47;
inline constexpr Size kLineStart = 48;
inline constexpr Size kLineEnd = 56;
}  // namespace chartobj

// Paint (14 stored bytes) and pen (16: a paint and a width), host order.
// kind 0 paints nothing, 1 a shade (0 white to 10000 black) in the packed
// colour (red bits 0-7, green 8-15, blue 16-23), 2 the 8x8 pattern.
struct ChartPaint {
  UInt8 kind = 0;
  UInt8 spare = 0;
  SInt32 color = 0;
  UInt8 pattern[8] = {};  // kind 2; kind 1: bytes 0-1 the shade, big-endian
  SInt16 Shade() const { return static_cast<SInt16>((pattern[0] << 8) | pattern[1]); }
  void SetShade(SInt16 shade) {
    pattern[0] = static_cast<UInt8>(static_cast<UInt16>(shade) >> 8);
    pattern[1] = static_cast<UInt8>(shade);
  }
};
struct ChartPen {
  ChartPaint paint;
  SInt16 width = 0;  // document units: 1024 = one point
};
inline constexpr Size kChartPaintSize = 14;
inline constexpr Size kChartPenSize = 16;

// The host-order side part: what an object owns by handle. Which members a
// kind uses: text block data = TEHandle, fieldRefs, imageCache; picture
// data = PicHandle, imageCache; chart data = ChartRecordHandle; rotated
// image imageCache and sourceImage; polygon data = point list {int16
// count; ChartDocPoint...} (host order); group data = member array.
struct ChartObjectSide {
  ChartOffscreenImage imageCache;
  ChartOffscreenImage sourceImage;
  Handle data = nullptr;
  Handle fieldRefs = nullptr;
};
inline constexpr Size kChartObjectSideSize = (sizeof(ChartObjectSide) + 7) & ~Size{7};

// The link record stored after the kind's fixed part: int32 stamp, OSType
// data kind, a length-prefixed publication name (at most 246 characters).
struct ChartLinkRecord {
  SInt32 stamp = 0;
  OSType dataKind = 0;
  Str255 name = {0};
};

// ---------------------------------------------------------------------------
// Accessors of one object. A handle too short for the offset reads 0 and is
// not written; nil reads 0.
ChartObjectSide* ChartObjectSidePart(Handle object);
Ptr ChartObjectImage(Handle object);       // the stored image's first byte
Size ChartObjectImageSize(Handle object);  // fixed part plus link record
UInt8 ObjGet8(Handle object, Size offset);
SInt16 ObjGet16(Handle object, Size offset);
SInt32 ObjGet32(Handle object, Size offset);
void ObjSet8(Handle object, Size offset, UInt8 value);
void ObjSet16(Handle object, Size offset, SInt16 value);
void ObjSet32(Handle object, Size offset, SInt32 value);
ChartDocRect ObjGetDocRect(Handle object, Size offset);
void ObjSetDocRect(Handle object, Size offset, const ChartDocRect& rect);
ChartDocPoint ObjGetDocPoint(Handle object, Size offset);
void ObjSetDocPoint(Handle object, Size offset, const ChartDocPoint& point);
ChartPaint ObjGetPaint(Handle object, Size offset);
void ObjSetPaint(Handle object, Size offset, const ChartPaint& paint);
ChartPen ObjGetPen(Handle object, Size offset);
void ObjSetPen(Handle object, Size offset, const ChartPen& pen);

inline UInt8 ObjectKind(Handle object) { return ObjGet8(object, chartobj::kKind); }
inline UInt8 ObjectFlags(Handle object) { return ObjGet8(object, chartobj::kFlags); }
inline UInt8 ObjectMarks(Handle object) { return ObjGet8(object, chartobj::kMarks); }
inline SInt32 ObjectId(Handle object) { return ObjGet32(object, chartobj::kObjectId); }
inline SInt32 ObjectUserValue(Handle object) { return ObjGet32(object, chartobj::kUserValue); }
inline SInt16 ObjectAngle(Handle object) { return ObjGet16(object, chartobj::kAngle); }
void SetObjectBounds(Handle object, const ChartDocRect& rect);
void SetObjectAngle(Handle object, SInt16 angle);
// The owned handle of a kind (side part's data); nil for other kinds.
Handle ObjectData(Handle object);
void SetObjectData(Handle object, Handle data);
// A group's member array (nil for other kinds).
inline Handle ObjectMembers(Handle object) {
  return ObjectKind(object) == kChartGroupObject ? ObjectData(object) : nullptr;
}

// ---------------------------------------------------------------------------
// Object arrays. Count and entries as the block holds them: a count the
// block cannot hold reads as the entries it holds.
SInt16 ObjectArrayCount(Handle array);
Handle ObjectArrayAt(Handle array, SInt32 index);  // 0-based; nil outside
void SetObjectArrayAt(Handle array, SInt32 index, Handle object);

[[nodiscard]] OSErr NewObjectArray(ChartArea* area, SInt32 count, Handle* array);
[[nodiscard]] OSErr DuplicateObjectArray(ChartArea* area, Handle array, Handle* copy);
void DisposeObjectArray(ChartArea* area, Handle* array);
void DisposeHandleArray(ChartArea* area, Handle* array);
[[nodiscard]] OSErr AppendObjectArray(ChartArea* area, Handle from, Handle to);
[[nodiscard]] OSErr AppendObjectToArray(ChartArea* area, Handle object, Handle array);
void CompactObjectArray(ChartArea* area, Handle array);
[[nodiscard]] OSErr SetObjectArrayCount(ChartArea* area, SInt32 count, Handle array);
[[nodiscard]] OSErr ResizeHandleArray(ChartArea* area, SInt32 count, Handle array);
[[nodiscard]] OSErr CopyHandleOrNil(ChartArea* area, Handle handle, Handle* copy);

// ---------------------------------------------------------------------------
// Creating and freeing.
SInt16 ChartObjectSize(UInt8 kind);  // 76 62 34 98 64 64 80 64 34; 0 otherwise
[[nodiscard]] OSErr NewChartObject(ChartArea* area, UInt8 kind, Handle* object);
// Takes members over (also on failure, when it frees them).
[[nodiscard]] OSErr NewGroupObject(ChartArea* area, Handle members, Handle* object);
[[nodiscard]] OSErr DuplicateChartObject(ChartArea* area, Handle object, Handle* copy);
void DisposeChartObject(ChartArea* area, Handle* object);
void DisposeGroupShell(ChartArea* area, Handle* object);
// An object from its stored image (a document, the clipboard): the kind,
// the fixed size and the link record are checked against length; the
// handles of the image are not taken (the side part starts empty) and the
// selected and editing flags and the marks are cleared. paramErr (-50) for
// an image that does not hold what it says.
[[nodiscard]] OSErr NewChartObjectFromImage(ChartArea* area, const void* bytes, Size length,
                                            Handle* object);

// ---------------------------------------------------------------------------
// Flags and ids; "deep" walks groups, members of members included.
void SetObjectChanged(ChartArea* area, bool on, Handle object);  // deep
void SetObjectsChanged(ChartArea* area, bool on, Handle array);
void MarkObjectChanged(ChartArea* area, Handle object);
void SetObjectSelected(ChartArea* area, bool on, Handle object);
void SetObjectsSelected(ChartArea* area, bool on, Handle array);
SInt16 CountSelected(ChartArea* area, Handle array);
void SetObjectHidden(ChartArea* area, bool visible, Handle object);  // deep
bool IsObjectVisible(ChartArea* area, Handle object);
void SetObjectDeleted(ChartArea* area, bool on, Handle object);  // deep
void SetObjectsDeleted(ChartArea* area, bool on, Handle array);
void SetObjectsMarked(ChartArea* area, bool on, Handle array);  // deep
SInt16 CountMarked(ChartArea* area, Handle array);
void SetObjectId(ChartArea* area, SInt32 id, Handle object);
void SetObjectsUserValue(ChartArea* area, SInt32 value, Handle array);
Handle FindObjectById(ChartArea* area, bool searchGroups, SInt32 id, Handle array);
// Text 1, picture 3, rotated image 4, chart 5, rectangle 6, polygon 7,
// oval 8, arc 9, line 10, group 11, other 0; 2 for a linked object.
SInt16 ObjectTypeCode(ChartArea* area, Handle object);

// Geometry accessors.
void ObjectBounds(ChartArea* area, ChartDocRect* rect, Handle object);
void ObjectCenter(ChartArea* area, ChartDocPoint* point, Handle object);
void ObjectExtent(ChartArea* area, SInt32* width, SInt32* height, Handle object);

// Links.
[[nodiscard]] OSErr AttachObjectLink(ChartArea* area, const ChartLinkRecord& link, Handle object);
[[nodiscard]] OSErr DetachObjectLink(ChartArea* area, Handle object);
void GetObjectLink(ChartArea* area, ChartLinkRecord* link, Handle object);

// Caches and field references.
void ReleaseImageCaches(ChartArea* area, Handle array);
void ReleaseObjectImageCache(ChartArea* area, Handle object);
[[nodiscard]] OSErr NewFieldReference(ChartArea* area, SInt16 table, SInt16 field,
                                      SInt16 sourceLength, SInt16 formatLength, Handle* reference);
[[nodiscard]] OSErr CopyFieldReferenceRange(ChartArea* area, SInt16 first, SInt16 last,
                                            SInt16 offset, Handle references, Handle* copy);

// The prototype objects of tools 3 to 5 (rectangle, rounded rectangle,
// oval) filled into the globals' tools; freed with the module.
[[nodiscard]] OSErr MakeChartToolPrototypes(ChartArea* area);
