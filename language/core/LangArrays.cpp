#include "language/core/LangArrays.h"
SInt32 ArrayElementSize(const LangValue*) { return 0; }
SInt32 ArrayStorageBytes(UInt8, SInt32, SInt32) { return 0; }
void RowToValue(const ArrayRow&, LangValue*) {}
void ValueToRow(const LangValue*, ArrayRow*) {}
void NewRealArrayValue(LangValue*) {}
void NewIntegerArrayValue(LangValue*) {}
void NewLongintArrayValue(LangValue*) {}
void NewDateArrayValue(LangValue*) {}
void NewTextArrayValue(LangValue*) {}
void NewPictureArrayValue(LangValue*) {}
void NewPointerArrayValue(LangValue*) {}
void NewStringArrayValue(LangValue*, SInt16) {}
void NewBooleanArrayValue(LangValue*) {}
void MakeArrayValue(LangValue*, UInt8, SInt16) {}
bool AppendRealArrayElement(LangValue*, double) { return false; }
bool AppendIntegerArrayElement(LangValue*, SInt16) { return false; }
bool AppendArrayNumber(LangValue*, SInt32) { return false; }
bool AppendDateArrayElement(LangValue*, const DateRecord&) { return false; }
bool AppendBooleanArrayElement(LangValue*, bool) { return false; }
bool AppendArrayElement(LangValue*, ConstStr255Param) { return false; }
bool AppendTextArrayHandle(LangValue*, Handle) { return false; }
bool AppendValueToArray(LangValue*, const LangValue*) { return false; }
UInt8 GetBooleanArrayElement(const LangValue*, SInt32) { return 0; }
SInt16 GetIntegerArrayElement(const LangValue*, SInt32) { return 0; }
SInt32 GetLongintArrayElement(const LangValue*, SInt32) { return 0; }
double GetArrayElementAsReal(const LangValue*, SInt32) { return 0.0; }
void GetDateArrayElement(const LangValue*, SInt32, DateRecord*) {}
void GetTextArrayElement(const LangValue*, SInt32, StringPtr, SInt16) {}
void GetStringArrayElement(const LangValue*, SInt32, StringPtr, SInt16) {}
void GetTextArrayElementHandle(const LangValue*, SInt32, Handle) {}
void SetArrayNumberElement(LangValue*, SInt32, SInt32) {}
void SetTextArrayElement(LangValue*, SInt32, ConstStr255Param) {}
void SetTextArrayElementFromHandle(LangValue*, SInt32, Handle) {}
SInt32 FindArrayElement(const LangValue*, SInt32, SInt32) { return -1; }
SInt32 FindRealArrayElement(const LangValue*, double, SInt32) { return -1; }
SInt32 FindIntegerArrayElement(const LangValue*, SInt16, SInt32) { return -1; }
SInt32 FindTextArrayElement(const LangValue*, ConstStr255Param, SInt32) { return -1; }
void DeleteArrayElements(LangValue*, SInt32, SInt32) {}
bool SetArrayElementCount(LangValue*, SInt32) { return false; }
void ResetToEmptyTextArray(LangValue*) {}
void ResetToEmptyNumericArray(LangValue*) {}
