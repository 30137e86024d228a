/*
 * Gives the fallback behaviour of a value without content: readers answer false, zero or an empty
 * date, and writers ignore what they are given. The one piece of state handled here is the null
 * flag, and setting it also reports a change through SetDirty, which does nothing by default.
 */
#include "framework/core/VValue.h"

#include "framework/core/VString.h"

VValue::~VValue() = default;

bool VValue::IsArray() const { return false; }

bool VValue::IsNumeric() const { return false; }

void VValue::SetDirty(bool, SInt32) {}

bool VValue::IsDirty() const { return false; }

// Reports a change even when the flag already had this value.
void VValue::SetNull(bool null, SInt32 index) {
  fNull = null;
  SetDirty(true, index);
}

bool VValue::IsNull(SInt32) const { return fNull; }

void VValue::Clear(SInt32) {}

bool VValue::GetBoolean(SInt32) const { return false; }

SInt16 VValue::GetWord(SInt32) const { return 0; }

SInt32 VValue::GetLong(SInt32) const { return 0; }

SInt64 VValue::GetLong8(SInt32) const { return 0; }

SInt32 VValue::GetHour(SInt32) const { return 0; }

double VValue::GetReal(SInt32) const { return 0.0; }

void VValue::GetDate(DateRecord& date, SInt32) const { date = DateRecord{}; }

void VValue::GetValue(VValue& dest, SInt32) const { dest.Clear(-1); }

void VValue::FromBoolean(bool, SInt32) {}

void VValue::FromWord(SInt16, SInt32) {}

void VValue::FromLong(SInt32, SInt32) {}

void VValue::FromLong8(SInt64, SInt32) {}

void VValue::FromHour(SInt32, SInt32) {}

void VValue::FromReal(double, SInt32) {}

void VValue::FromValueSameKind(const VValue&, SInt32) {}

void VValue::FromDate(const DateRecord&, SInt32) {}

void VValue::FromString(const VString&, SInt32) {}

void VValue::FromValue(const VValue&, SInt32) {}

// Returns the address unmoved, in step with GetSpace answering 0 bytes.
const void* VValue::LoadFromPtr(const void* address) { return address; }

void* VValue::WriteToPtr(void* address) const { return address; }

SInt32 VValue::GetSpace() const { return 0; }

VValueSingle::~VValueSingle() = default;

// Leaves the conversion to the receiving string, whereas GetFormattedString just clears it.
void VValue::GetString(VString& out, SInt32) const { out.FromValue(*this, -1); }

void VValue::GetFormattedString(VString& out, const VValue*, SInt32) const { out.Clear(-1); }
