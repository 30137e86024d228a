// The handling of the chart messages that every 3D type shares.
//
// A 3D type describes itself once in a Chart3DTypeTable (its record
// length, minimum counts, faces per series, face codes, command-mask bits
// and the callbacks of its own geometry and options) and its handler hands
// every message it does not answer itself to Chart3DMessage:
//
//   OSErr Chart3DColumnHandler(ChartArea* a, SInt32 m, ChartMessageArg arg,
//                              ChartMessageResult* r, ChartRecordHandle c) {
//     switch (m) {
//       case kChartMsgOptionsDialog: ...  // a row of its own
//       default: return Chart3DMessage(kColumnTable, a, m, arg, r, c);
//     }
//   }
//
// A row the type answers itself replaces the common one whole, the final
// fit (Chart3DFitToBounds) included when the row calls for one. Members of
// the table left nil keep the common handling, which for the type's own
// parts (options, dialog) answers 55.
//
// The common handling locks the record for the call and unlocks it after,
// answers 55 to messages no 3D type answers (23, 24, 30 to 34, and 35 to 37
// unless the table says the type describes points), and after the rows
// marked "fit" calls Chart3DFitToBounds.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "platform/MacTypes.h"

// The face entries a series element's face code names, for a type with
// `seriesCount` series: up to three 1-based entries into *entries, their
// number answered (0: the code names nothing). `setting` is true for the
// setters (where code 0 may name every face) and false for the getters.
using Chart3DFaceEntriesProc = SInt16 (*)(SInt16 faceCode, SInt16 series, SInt16 seriesCount,
                                          bool setting, SInt16 entries[3]);

struct Chart3DTypeTable {
  Size recordLength = kChartRecord3DBase;  // 938 plus the type's tail
  SInt16 facesPerSeries = 1;
  // ChartMsgSetData's minimums.
  SInt16 minCategories = 1;
  SInt16 minSeries = 1;
  // ChartMsgPrepareType's (and ChartMsgInit's without saved options)
  // minimums: 27 below the categories, then 29 below the series; 0 none.
  SInt16 checkCategories = 0;
  SInt16 checkSeries = 0;
  // The external face code of each face group when the selection is
  // reported (facesPerSeries of them).
  const SInt16* selectionFaceCodes = nullptr;
  // Bits ChartMsgGetCommandMask clears from ChartCommandMask3D.
  SInt32 commandMaskCleared = 0;
  // Offsets (from 938) of the tail's 16-bit fields, swapped when a saved
  // option handle comes from a document of the other byte order.
  const Size* swapped16 = nullptr;
  SInt16 swapped16Count = 0;
  // Messages 35 to 37 (data labels) are answered.
  bool describesPoints = false;

  // ChartMsgInit without saved options, after the data check and the face
  // styles: the tail's defaults and the class fields the type sets
  // (categoriesOnTicks, seriesOnTicks ...). nil: none.
  void (*setDefaults)(ChartArea* area, ChartRecordHandle chart) = nullptr;
  Chart3DSeriesDrawProc drawSeries = nullptr;
  Chart3DSeriesHitProc hitSeries = nullptr;
  // Mode 1 for a selected face, mode 2 for ChartMsgDescribePoint.
  Chart3DGeometryProc geometry = nullptr;
  Chart3DFaceEntriesProc faceEntries = nullptr;
  // ChartMsgGetOptions: a new handle (int16 count, int16 values).
  Handle (*getOptions)(ChartArea* area, ChartRecordHandle chart) = nullptr;
  // ChartMsgSetOptions: each valid value taken (the common row then fits).
  void (*setOptions)(ChartArea* area, Handle options, ChartRecordHandle chart) = nullptr;
  // ChartMsgOptionsDialog: 1 when accepted (the common row then fits).
  SInt32 (*optionsDialog)(ChartArea* area, ChartMessageArg value,
                          ChartRecordHandle chart) = nullptr;
};

// The common row of `message` for the type the table describes.
OSErr Chart3DMessage(const Chart3DTypeTable& type, ChartArea* area, SInt32 message,
                     ChartMessageArg argument, ChartMessageResult* result, ChartRecordHandle chart);

// The steps of the rows, for types that answer a row themselves.
// ChartMsgInit: InitChart3D to the table's length; with saved options the
// bytes copied to 938 onward (swapped as the table says; a handle longer
// than the tail is cut), recordVersion 2; without, the data checked, the
// face styles resized, recordVersion 2, the type's defaults and the data
// range.
[[nodiscard]] OSErr Chart3DInitMessage(const Chart3DTypeTable& type, ChartArea* area,
                                       Handle savedOptions, ChartRecordHandle chart);
// ChartMsgPrepareType: 27 or 29 by the table's checks, else 0.
[[nodiscard]] OSErr Chart3DCheckData(const Chart3DTypeTable& type, ChartRecordHandle chart);
// The data range every 3D type uses (ComputeDataRange side by side).
void Chart3DDataRange(ChartArea* area, ChartRecordHandle chart);
// The tail's bytes (938 to the table's length) in a new handle, and copied
// from another record of the same type.
[[nodiscard]] OSErr Chart3DSaveOptions(const Chart3DTypeTable& type, ChartRecordHandle chart,
                                       Handle* out);
[[nodiscard]] OSErr Chart3DCopyOptions(const Chart3DTypeTable& type, ChartRecordHandle source,
                                       ChartRecordHandle chart);
// ChartMsgSetFill / ChartMsgSetLine: the element from the selection (one
// entry) or the request's kind and code, a series element's faces by the
// table's faceEntries; the fill answers the last setter's result, the line
// the results or-ed; a change sets chartChanged.
SInt32 Chart3DSetFillMessage(const Chart3DTypeTable& type, ChartArea* area,
                             const ChartSetFillArg& request, ChartRecordHandle chart);
SInt32 Chart3DSetLineMessage(const Chart3DTypeTable& type, ChartArea* area,
                             const ChartSetLineArg& request, ChartRecordHandle chart);
// An options record (int16 count, then the values) in a new handle; nil
// when memory is short.
Handle Chart3DNewOptionRecord(const SInt16* values, SInt16 count);
// The values of an options record, at most `count` of them; -1 (unchanged)
// where the record holds fewer.
void Chart3DReadOptionRecord(Handle options, SInt16* values, SInt16 count);
