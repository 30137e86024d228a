// Publications, subscriptions and references of an area's objects.
//
// An area publishes objects under names: one publication record per name,
// chained from ChartArea::links, each holding its own object array (the
// area's objects, not owned, in the area's drawing order) and, while an
// undo record needs it, the array it had before. The document reader
// builds the chain and the writer stores it (chart/area/ChartDocument.h).
//
// Picture and chart objects subscribe to published items ('PICT' and
// 'TTR ') through their link record (chart/editor/ChartObject.h). This
// program's host serves no link service of its own, so items published by
// areas of this module go through the module's one store of published
// items (chart/base/ChartPublishedItems.h), which is asked first; a
// subscription the store cannot answer goes to the link service, whose
// error drops it (logged).
//
// Text block references (chart/editor/ChartFieldRefs.h) are evaluated in
// the calling process through the host's field and formula wrappers; an
// error, or an empty result, shows a single space.
#pragma once

#include "chart/base/ChartHostWrappers.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"

struct ChartArea;

// One publication record, host order, never stored as it is: the chain's
// next record, the flag for the link service, the published objects
// ({int16 count; handles}: not owned), the copy kept for undo (nil
// without one), the value type and the length-prefixed name (at most 31
// characters, as documents store it).
struct ChartPublication {
  Handle next = nullptr;
  UInt8 spare = 0;
  UInt8 reportPending = 0;
  Handle objects = nullptr;
  Handle savedObjects = nullptr;
  OSType dataKind = 0;
  UInt8 name[32] = {};
};
inline constexpr SInt16 kChartMaxLinkName = 31;

// The record in a handle; nil for a handle too short to be one.
ChartPublication* PublicationOf(Handle record);

// ---- Records
// *record: a new record of value type 'PICT', an empty name (at most
// nameLength characters will be given) and an empty object array.
[[nodiscard]] OSErr NewLinkRecord(ChartArea* area, SInt16 nameLength, Handle* record);
// The name, cut to 31 characters.
void SetLinkName(ChartArea* area, ConstStr255Param name, Handle record);
// *descriptor: the record's name (the reference is the value type).
void LinkReferenceOf(ChartArea* area, ChartLinkDescriptor* descriptor, Handle record);
// The record of the area with the descriptor's value type and name (case
// and diacritics ignored, as the host compares names), nil when none.
Handle FindLink(ChartArea* area, const ChartLinkDescriptor* descriptor);
void AppendLink(ChartArea* area, Handle record);
// Unlinks the record from the chain and disposes it with its arrays.
void RemoveLink(ChartArea* area, Handle record);
// Disposes one record (its arrays, not their objects); *holder nil.
void DisposeLink(ChartArea* area, Handle* holder);
void DisposeAllLinks(ChartArea* area);
// Flags the record for the link service (and the area's linksNeedRedraw).
void FlagLink(ChartArea* area, Handle record);

// ---- Telling the link service
void ReportAllLinks(ChartArea* area, SInt16 flag);
// The (table, field) pairs and the subscriptions of the record's objects
// go with the three values and the data to the link service; the module's
// store republishes the record's picture.
void SendLinkData(ChartArea* area, SInt32 first, SInt32 second, SInt32 third, Handle data,
                  Handle record);
void SendAllLinkData(ChartArea* area, SInt32 first, SInt32 second);
void SendAllLinkDataSaved(ChartArea* area, SInt32 third, Handle data);
// The end of every area event: when the change mask is not zero, every
// publication holding an object marked changed is flagged, those marks
// cleared; every flagged publication is reported and republished, its flag
// and the area's linksNeedRedraw cleared.
void ReportChangedLinks(ChartArea* area);

// ---- Keeping publications in step with the object list
// After Delete: each publication loses its deleted objects (keeping a copy
// for undo with keepCopies), is flagged and its data sent.
void RemoveDeletedFromLinks(ChartArea* area, bool keepCopies);
void PurgeDeletedFromLinks(ChartArea* area);
// When an undo record is discarded: the copies go; a publication left
// without objects is removed and the link service told.
void PruneLinks(ChartArea* area);
// Undo of an arrange or delete: every publication with a kept copy gets it
// back (the copy and the current array exchange places, so Redo can give
// them back again).
void SwapSavedLinkObjects(ChartArea* area);

// ---- Subscriptions
// Every subscribed object of the list (groups at every depth); answers
// whether anything changed.
bool RefreshLinkedObjects(ChartArea* area, Handle list);
// Asks for the item's data: an error drops the subscription, the stamp it
// had changes nothing, a 'PICT' gives a picture object its picture, a
// 'TTR ' text table rebuilds a chart (a table that cannot be read leaves
// the chart as it was, keeping the subscription and the new stamp).
bool RefreshLinkedObject(ChartArea* area, Handle object);
// The object subscribes to the item of the kind and name (at most 27
// characters, as subscription copies hold), stamp 0 so that the next
// refresh reads it. paramErr for an object that is not a picture or a
// chart or a name too long; the Memory Manager's error, the object as it
// was.
[[nodiscard]] OSErr SubscribeObject(ChartArea* area, OSType kind, ConstStr255Param name,
                                    Handle object);
// A new picture for a picture object (the old one and its image freed; a
// picture with an empty frame leaves the object with none). With the
// object's fit flag its size becomes the picture's at 100 %.
void SetObjectPicture(ChartArea* area, PicHandle picture, Handle object);

// ---- References
// The change-mask bit of recomputed reference texts.
inline constexpr UInt32 kChartReferencesChanged = 0x400000;
// Every text block of the list (groups at every depth) gets the display
// texts of its references recomputed (values with the area's liveData,
// names without), is refitted, marked changed and, with invalidate, its old
// and new places invalidated. Pictures showing a field are the clipboard
// layer's (PictureFromHostValue).
void RefreshReferences(ChartArea* area, bool invalidate, Handle list);
// The Link menu's unlink: the selection's objects (groups at every depth)
// lose their subscriptions, their references become plain text (the value,
// or in names mode the bare name without marks and format; in the open
// block only those of its selection) and pictures stop showing a field.
void FreezeSelectedReferences(ChartArea* area);
// (HasLinkedContent and RefreshReferencesIfAny are the
// clipboard's, chart/editor/ChartClipboard.h)
// The two displays of a reference: its value, formatted by the host with
// the reference's format and option bytes (at most 80 characters; a single
// space on error or when empty), or its name between the marks of
// 'CHR#' 14510 (characters 6 and 7), with ";format" when it has one.
void ReferenceValueText(ChartArea* area, Handle reference, Str255 text);
void ReferenceNameText(ChartArea* area, Handle reference, Str255 text);
// *reference: a field reference when the host recognises the text as a
// field, else an expression reference (tokens from host 1104 on, else the
// text). The Memory Manager's error, *reference nil.
[[nodiscard]] OSErr MakeReferenceRun(ChartArea* area, ConstStr255Param text, Handle* reference);
[[nodiscard]] OSErr MakeExpressionRun(ChartArea* area, ConstStr255Param text, Handle* reference);
