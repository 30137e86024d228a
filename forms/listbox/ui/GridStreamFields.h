// The fields of the list boxes' settings streams (docs/formats/
// list-box-settings.md), read one after another: each reader leaves its
// field as it was when the stream cannot give it and answers the stream's
// error, so a caller reads on only while the answers are 0.
#pragma once

#include "framework/system/VStream.h"

class VString;

inline SInt32 ReadGridByte(VStream* stream, UInt8* out) {
  UInt8 value = 0;
  const SInt32 error = stream->GetByte(&value);
  if (error == 0) *out = value;
  return error;
}

inline SInt32 ReadGridFlag(VStream* stream, bool* out) {
  UInt8 value = 0;
  const SInt32 error = ReadGridByte(stream, &value);
  if (error == 0) *out = value != 0;
  return error;
}

inline SInt32 ReadGridWord(VStream* stream, SInt16* out) {
  SInt16 value = 0;
  const SInt32 error = stream->GetWord(&value);
  if (error == 0) *out = value;
  return error;
}

inline SInt32 ReadGridLong(VStream* stream, SInt32* out) {
  SInt32 value = 0;
  const SInt32 error = stream->GetLong(&value);
  if (error == 0) *out = value;
  return error;
}

// A string: the stored empty string and a text too long for the field
// (left empty, the stream stepped past it, as the array bindings read their
// names) are no failure; anything else the string's reader answered is.
SInt32 ReadGridString(VStream* stream, VString& out);
