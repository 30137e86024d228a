// Events of the event model: a class and a kind, typed parameters by name
// and, when the platform made the event from a classic event, that record.
// Events are reference counted; whoever makes one or retains it releases
// it. Handlers and targets are platform/ui/CarbonEvents.h's.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"

struct OpaqueEventRef;
using EventRef = OpaqueEventRef*;

UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);

inline constexpr UInt32 kEventClassKeyboard = 0x6B657962;   // 'keyb'
inline constexpr UInt32 kEventClassTextInput = 0x74657874;  // 'text'
inline constexpr UInt32 kEventRawKeyDown = 1;
inline constexpr UInt32 kEventRawKeyRepeat = 2;
inline constexpr UInt32 kEventRawKeyUp = 3;
inline constexpr UInt32 kEventTextInputUpdateActiveInputArea = 1;
inline constexpr UInt32 kEventTextInputUnicodeForKeyEvent = 2;
inline constexpr UInt32 kEventClassMouse = 0x6D6F7573;  // 'mous'
inline constexpr UInt32 kEventMouseWheelMoved = 10;

using EventParamName = OSType;
using EventParamType = OSType;
using EventTime = double;  // seconds
using EventAttributes = UInt32;

inline constexpr OSStatus eventParameterNotFoundErr = -9870;

inline constexpr EventParamName kEventParamKeyMacCharCodes = 0x6B636872;             // 'kchr'
inline constexpr EventParamName kEventParamKeyCode = 0x6B636F64;                     // 'kcod'
inline constexpr EventParamName kEventParamKeyModifiers = 0x6B6D6F64;                // 'kmod'
inline constexpr EventParamName kEventParamKeyUnicodes = 0x6B756E69;                 // 'kuni'
inline constexpr EventParamName kEventParamTextInputSendKeyboardEvent = 0x74736B65;  // 'tske'
inline constexpr EventParamName kEventParamTextInputSendText = 0x74737478;           // 'tstx'
inline constexpr EventParamName kEventParamTextInputSendFixLen = 0x74736678;         // 'tsfx'
// A wheel turn ('mous', 10): the steps ('long'), the mouse in global
// coordinates (two 4-byte floats, h then v) and the axis (2 bytes,
// kEventMouseWheelAxisX or kEventMouseWheelAxisY).
inline constexpr EventParamName kEventParamMouseWheelDelta = 0x6D77646C;  // 'mwdl'
inline constexpr EventParamName kEventParamMouseLocation = 0x6D6C6F63;    // 'mloc'
inline constexpr EventParamName kEventParamMouseWheelAxis = 0x6D776178;   // 'mwax'
inline constexpr EventParamType typeHIPoint = 0x68697074;                 // 'hipt'
inline constexpr EventParamType typeMouseWheelAxis = 0x6D776178;          // 'mwax'
inline constexpr UInt16 kEventMouseWheelAxisX = 0;
inline constexpr UInt16 kEventMouseWheelAxisY = 1;
inline constexpr EventParamType typeChar = 0x54455854;         // 'TEXT'
inline constexpr EventParamType typeUInt32 = 0x6D61676E;       // 'magn'
inline constexpr EventParamType typeLongInteger = 0x6C6F6E67;  // 'long'
inline constexpr EventParamType typeUnicodeText = 0x75747874;  // 'utxt'
inline constexpr EventParamType typeEventRef = 0x65767266;     // 'evrf'

// A new event with one reference and no parameters.
OSStatus CreateEvent(void* allocator, UInt32 eventClass, UInt32 eventKind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
// Replaces the parameter's type and bytes. An 'evrf' parameter holds the
// event whose reference its bytes are; the event retains it.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data);
// Copies at most bufferSize bytes; eventParameterNotFoundErr when the event
// has no such parameter, or it has another type than desiredType.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize,
                           void* outData);
// The classic record of a keyboard event (from its character, key code and
// modifier parameters) or of an event made from a classic record; false for
// any other.
bool ConvertEventRefToEventRecord(EventRef event, EventRecord* outEvent);

namespace platform {
// The classic record the event stands for: ConvertEventRefToEventRecord
// answers it for an event that is not a keyboard event, and takes the time
// and place of a keyboard event from it.
void SetEventRecord(EventRef event, const EventRecord& record);
}  // namespace platform
