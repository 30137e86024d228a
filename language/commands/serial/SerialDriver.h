// The serial port driver behind a process's serial channel.
//
// Each process that chooses a serial channel gets a port record keyed by its
// process number; bytes coming in are gathered in an input buffer per device
// index, which outlives the port (bytes held when a port closes are delivered
// after it opens again). The driver never blocks: ports are non-blocking and
// the waiting is done by the transfer loops of the channel commands. Errors
// are recorded, never raised: callers read them with GetSerialError after
// each call. Only the main thread runs the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/SerialPorts.h"

namespace language::serial {

inline constexpr SInt32 kSerialBufferSize = 10240;
inline constexpr SInt32 kSerialWriteLimit = 1024;
// Chooses no serial port: the channel is closed and nothing is opened.
inline constexpr SInt32 kNoSerialChannel = 11;

// Driver error codes (reported as item numbers of the command errors).
inline constexpr SInt32 kSerialDeviceError = 27;  // value: errno, 0 for a failed search
inline constexpr SInt32 kSerialNoPortError = 52;  // value: -28
inline constexpr SInt32 kSerialNoPortValue = -28;

// A channel number and settings word, decoded.
struct SerialSettings {
  SInt32 speed = 0;
  SInt16 parity = 0;    // 0 none, 1 odd, 2 even
  SInt16 dataBits = 0;  // 0 for five, else 6, 7, 8
  SInt16 stopCode = 0;  // 0 one, 1 one and a half, 2 two
  SInt32 deviceIndex = 0;
  bool softwareFlow = false;
  bool hardwareFlow = false;
};

struct SerialInputBuffer {
  SInt32 count = 0;  // bytes held, oldest first
  std::uint8_t data[kSerialBufferSize] = {};
};

struct SerialPortRecord {
  SInt16 key = 0;            // the process number
  int readDescriptor = -1;   // -1 while the port is closed
  int writeDescriptor = -1;  // the same file
  SerialInputBuffer* input = nullptr;
  SInt32 channelNumber = 0;
  SInt32 settingsWord = 0;
};

// Decodes a channel number (device index and flow control) and a 16-bit
// settings word (speed, data bits, parity, stop bits).
SerialSettings DecodeSerialSettings(SInt32 channelNumber, SInt32 settingsWord);
// The line settings the terminal is given for them (one and a half stop bits
// are sent as one).
platform::SerialLineSettings SerialLineFor(const SerialSettings& settings);

// Closes the key's port; unless the channel number is kNoSerialChannel,
// stores number and word in the key's record (made when missing) and opens
// the port.
void OpenSerialChannel(SInt16 key, SInt32 channelNumber, SInt32 settingsWord);
void CloseSerialChannel(SInt16 key);
// Moves what the device has into the key's input buffer; answers the count
// held (0 with error 52 when the key has no port record).
SInt32 FillSerialInputBuffer(SInt16 key, SInt32* count);
// Copies count bytes from the front of the key's input buffer (at most what
// it holds; answered) and moves the rest to the front.
SInt32 TakeSerialInput(SInt16 key, SInt32 count, void* destination);
// Writes at most kSerialWriteLimit bytes; answers the number written, negative
// on failure (the caller tries again until its time-out).
SInt32 WriteSerialPort(SInt16 key, SInt32 count, const void* bytes);
// The last driver error; true when its code or value is non-zero.
bool GetSerialError(SInt32* code, SInt32* value, std::string* message);

// The device path of a device index (indexes 0 or less name the first device,
// k the (k + 1)-th); false when there is none (error 27 with value 0 when the
// list is shorter or cannot be read).
bool FindSerialDevicePath(SInt32 deviceIndex, std::string* path);
void OpenSerialPort(SInt16 key);
void CloseSerialPort(SInt16 key);

// The facility: started once the program is up, stopped when it quits; while
// it is stopped, serial channels cannot be chosen.
void InitSerialDriver();
void StartSerialSupport();
void StopSerialSupport();
bool SerialSupportStarted();

// The record of a key, or null.
const SerialPortRecord* FindSerialPortRecord(SInt16 key);

namespace test {
// Closes every port and forgets records, buffers, the error and the flag.
void ResetSerialDriver();
}  // namespace test

}  // namespace language::serial
