// VGridFormat: a list box column's display formats: how its texts, numbers,
// dates, times, pictures and booleans are shown. A column without a format
// of its own uses DefaultCellFormat (GridDefaults.h).
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"

class VGridFormat : public VObject {
 public:
  // Five empty strings; date, time, picture and boolean codes 1.
  VGridFormat() = default;
  ~VGridFormat() override = default;

 protected:
  VStr<80> fTextFormat;
  VStr<80> fNumberFormat;
  UInt8 fDateFormat = 1;
  UInt8 fTimeFormat = 1;
  UInt8 fPictureFormat = 1;
  UInt8 fBooleanDisplay = 1;
  VStr<80> fTrueText;
  VStr<80> fFalseText;
  VStr<80> fCheckBoxTitle;
};
