// ParamStringMerger: merges a new bevel parameter string into the stored one
// field by field, so a format command may give only the fields it changes.
// Both strings are split on ";" (whatever the language's list separator is)
// into at most 50 fields; field j of the result is the new string's field j
// when it exists and is not empty, else the stored one's. ";;2" thus changes
// only the third field. An empty new string gives an empty result.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class ParamStringMerger {
 public:
  enum { kMaxFields = 50 };

  // A string cut into fields: start (from 1, Pascal indexing) and length of each.
  struct SplitString {
    const unsigned char* text = nullptr;
    SInt16 count = 0;
    UInt8 start[kMaxFields] = {};
    UInt8 length[kMaxFields] = {};
  };

  // The whole merge: *merged (a Str255, may not alias the inputs) becomes the
  // merge of oldParams and newParams, cut at 255 characters.
  ParamStringMerger(ConstStr255Param oldParams, ConstStr255Param newParams, StringPtr merged);

  static void Split(ConstStr255Param text, SplitString* split);
  static void Merge(const SplitString& oldSplit, const SplitString& newSplit, StringPtr merged);
};

}  // namespace forms
