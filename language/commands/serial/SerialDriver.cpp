/*
 * Keeps a process-wide table of serial ports by key and moves bytes between open devices and their
 * callers. OpenSerialChannel closes the key's port, stores the channel number and settings word in
 * its record, then decodes them to find, open and configure a device. FillSerialInputBuffer
 * appends what the device has to a buffer chosen by device index, and TakeSerialInput removes
 * bytes from its front, so new bytes show only after a fill. Port operations share one error slot
 * that the next call may overwrite, so GetSerialError has to be read straight after the call it
 * concerns.
 */
#include "language/commands/serial/SerialDriver.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace language::serial {
namespace {

// The default value, zero in both code and value, means no error; the message plays no part in
// that test.
struct SerialError {
  SInt32 code = 0;
  SInt32 value = 0;
  std::string message;
};

// Records hold raw pointers into the buffers. Both are heap objects behind unique_ptr, so their
// addresses hold while the vector shifts or the map grows.
struct SerialDriverState {
  bool started = false;
  SerialError lastError;
  // Newest first; a record stays for the life of the program.
  std::vector<std::unique_ptr<SerialPortRecord>> records;
  // Keyed by decoded device index, not by path: -1 and -2 both open the first device but keep
  // separate buffers.
  std::map<SInt32, std::unique_ptr<SerialInputBuffer>> buffers;
};

SerialDriverState& Driver() {
  static SerialDriverState state;
  return state;
}

void ClearSerialError() { Driver().lastError = SerialError{}; }

void SetSerialError(SInt32 code, SInt32 value, std::string message) {
  Driver().lastError = SerialError{code, value, std::move(message)};
}

SerialPortRecord* FindRecord(SInt16 key) {
  for (const auto& record : Driver().records)
    if (record->key == key) return record.get();
  return nullptr;
}

// Call only after FindRecord has failed: a second record with the same key would hide the older
// one, since the search stops at the first match.
SerialPortRecord* NewSerialPortRecord(SInt16 key) {
  auto& records = Driver().records;
  records.insert(records.begin(), std::make_unique<SerialPortRecord>());
  records.front()->key = key;
  return records.front().get();
}

// Touches only the two stored numbers. Descriptors and the input pointer keep their values until
// OpenSerialPort replaces them.
void StoreSerialPortSettings(SInt16 key, SInt32 channelNumber, SInt32 settingsWord) {
  SerialPortRecord* record = FindRecord(key);
  if (!record) record = NewSerialPortRecord(key);
  record->channelNumber = channelNumber;
  record->settingsWord = settingsWord;
}

// The map lookup creates an empty slot for a new index. Later calls answer the same buffer with
// its bytes intact, which is how held input survives a reopen.
SerialInputBuffer* InputBufferFor(SInt32 deviceIndex) {
  auto& slot = Driver().buffers[deviceIndex];
  if (!slot) slot = std::make_unique<SerialInputBuffer>();
  return slot.get();
}

bool PortIsOpen(const SerialPortRecord& record) {
  return record.readDescriptor >= 0 && record.writeDescriptor >= 0;
}

void ReportNoPortRecord() {
  SetSerialError(kSerialNoPortError, kSerialNoPortValue, "No serial port is open for this process");
}

// The speed codes of the settings word's low ten bits, in lookup order.
struct SpeedCode {
  SInt32 code;
  SInt32 speed;
};
// Code 0 is a real entry (57600), so a code missing from the table shows up as speed 0 in the
// decoded settings, not as an error.
constexpr SpeedCode kSpeedCodes[] = {
    {380, 300}, {189, 600}, {94, 1200}, {62, 1800},     {46, 2400},
    {30, 3600}, {22, 4800}, {14, 7200}, {10, 9600},     {4, 19200},
    {2, 28800}, {1, 38400}, {0, 57600}, {1022, 115200}, {1021, 230400},
};

}  // namespace

// For example, channel 201 with word 0x4C0A gives 201 % 100 = device index 1 and flow digit 2
// (software). The word's low ten bits are 10, so 9600; 0x0C00 gives 8 data bits; the parity bits
// are 0; and 0x4000 falls to the default, one stop bit.
SerialSettings DecodeSerialSettings(SInt32 channelNumber, SInt32 settingsWord) {
  SerialSettings settings;
  // The flow control digit: the tens of the first device's channels, the
  // hundreds of the numbered devices' ones. 4 (and anything else) is none.
  SInt32 flowDigit = 0;
  if (channelNumber >= 100) {
    settings.deviceIndex = channelNumber % 100;
    flowDigit = (channelNumber / 100) % 10;
  } else {
    // Both values name the first device, but the difference gives channels ending in 1 an input
    // buffer of their own.
    settings.deviceIndex = channelNumber % 10 == 1 ? -1 : -2;
    flowDigit = (channelNumber / 10) % 10;
  }
  settings.softwareFlow = flowDigit == 2;
  settings.hardwareFlow = flowDigit == 3;

  const SInt32 speedCode = settingsWord & 0x03FF;
  for (const SpeedCode& s : kSpeedCodes) {
    if (s.code == speedCode) {
      settings.speed = s.speed;
      break;
    }
  }
  switch (settingsWord & 0x0C00) {
    case 0x0800: settings.dataBits = 6; break;
    case 0x0400: settings.dataBits = 7; break;
    case 0x0C00: settings.dataBits = 8; break;
    default: settings.dataBits = 0; break;
  }
  // 0x2000 has no case of its own and falls to no parity.
  switch (settingsWord & 0x3000) {
    case 0x1000: settings.parity = 1; break;
    case 0x3000: settings.parity = 2; break;
    default: settings.parity = 0; break;
  }
  switch (settingsWord & 0xC000) {
    case 0x8000: settings.stopCode = 1; break;
    case 0xC000: settings.stopCode = 2; break;
    default: settings.stopCode = 0; break;
  }
  return settings;
}

platform::SerialLineSettings SerialLineFor(const SerialSettings& settings) {
  platform::SerialLineSettings line;
  line.speed = settings.speed;
  line.dataBits = settings.dataBits == 0 ? 5 : settings.dataBits;
  line.parity = settings.parity == 1   ? platform::SerialLineSettings::Parity::kOdd
                : settings.parity == 2 ? platform::SerialLineSettings::Parity::kEven
                                       : platform::SerialLineSettings::Parity::kNone;
  line.twoStopBits = settings.stopCode == 2;
  line.softwareFlow = settings.softwareFlow;
  line.hardwareFlow = settings.hardwareFlow;
  return line;
}

// n counts from one: indexes -2, -1 and 0 give 1, and index 1 gives 2, hence devices[1]. A null
// path only tests that the device exists. Success leaves the last error as it was.
bool FindSerialDevicePath(SInt32 deviceIndex, std::string* path) {
  const size_t n = deviceIndex <= 0 ? 1 : static_cast<size_t>(deviceIndex) + 1;
  std::vector<std::string> devices;
  if (!platform::ListSerialDevices(&devices) || devices.size() < n) {
    SetSerialError(kSerialDeviceError, 0, "Serial device not found");
    return false;
  }
  if (path) *path = devices[n - 1];
  return true;
}

// Does nothing for a key without a record. The old descriptors are overwritten, not closed, so an
// open port must go through CloseSerialPort first.
void OpenSerialPort(SInt16 key) {
  SerialPortRecord* record = FindRecord(key);
  if (!record) return;
  record->readDescriptor = -1;
  record->writeDescriptor = -1;
  record->input = nullptr;
  const SerialSettings settings = DecodeSerialSettings(record->channelNumber, record->settingsWord);

  std::string path;
  if (!FindSerialDevicePath(settings.deviceIndex, &path)) return;

  int error = 0;
  const int fd = platform::OpenSerialDevice(path, &error);
  if (fd < 0) {
    SetSerialError(kSerialDeviceError, error, "Cannot open " + path + ": " + std::strerror(error));
    return;
  }
  // A line that refuses its settings would speak at the wrong ones: report it
  // as a device that cannot be opened.
  error = platform::ConfigureSerialTerminal(fd, SerialLineFor(settings));
  if (error != 0) {
    // The record does not hold the descriptor yet, so this is the last chance to close it.
    platform::CloseSerialDevice(fd);
    SetSerialError(kSerialDeviceError, error,
                   "Cannot set up " + path + ": " + std::strerror(error));
    return;
  }
  record->readDescriptor = fd;
  record->writeDescriptor = fd;
  record->input = InputBufferFor(settings.deviceIndex);

  // Bytes waiting from before the opening are dropped. They go into a scratch
  // area so that bytes the buffer kept from an earlier opening survive.
  static std::uint8_t scratch[kSerialBufferSize];
  // A read that fills the whole scratch area may have left more behind, so the loop goes on; a
  // shorter, empty or failed read ends it.
  while (platform::ReadSerialDevice(fd, scratch, sizeof scratch) == kSerialBufferSize) {
  }
  ClearSerialError();
}

// Both descriptors are the same file, so it is closed once. The input pointer stays, so
// TakeSerialInput can still hand out held bytes after the close.
void CloseSerialPort(SInt16 key) {
  ClearSerialError();
  SerialPortRecord* record = FindRecord(key);
  if (!record || !PortIsOpen(*record)) return;
  platform::CloseSerialDevice(record->readDescriptor);
  record->readDescriptor = -1;
  record->writeDescriptor = -1;
}

void OpenSerialChannel(SInt16 key, SInt32 channelNumber, SInt32 settingsWord) {
  CloseSerialPort(key);
  // Leaving before the store keeps the record's earlier channel number and settings word.
  if (channelNumber == kNoSerialChannel) return;
  StoreSerialPortSettings(key, channelNumber, settingsWord);
  OpenSerialPort(key);
}

void CloseSerialChannel(SInt16 key) { CloseSerialPort(key); }

SInt32 FillSerialInputBuffer(SInt16 key, SInt32* count) {
  if (count) *count = 0;
  SerialPortRecord* record = FindRecord(key);
  if (!record) {
    ReportNoPortRecord();
    return 0;
  }
  ClearSerialError();
  SerialInputBuffer* input = record->input;
  if (!input) return 0;
  // A full buffer skips the read, leaving further bytes with the device. With 10200 bytes held, at
  // most 40 more are asked for. A closed port still answers what is held.
  if (input->count < kSerialBufferSize && PortIsOpen(*record)) {
    const long n =
        platform::ReadSerialDevice(record->readDescriptor, input->data + input->count,
                                   static_cast<size_t>(kSerialBufferSize - input->count));
    // An empty or failed read changes nothing and records no error.
    if (n > 0) input->count += static_cast<SInt32>(n);
  }
  if (count) *count = input->count;
  return input->count;
}

SInt32 TakeSerialInput(SInt16 key, SInt32 count, void* destination) {
  SerialPortRecord* record = FindRecord(key);
  if (!record) {
    ReportNoPortRecord();
    return 0;
  }
  ClearSerialError();
  SerialInputBuffer* input = record->input;
  if (!input || count <= 0) return 0;
  const SInt32 taken = std::min(count, input->count);
  // A null destination discards the bytes, which still leave the buffer.
  if (destination) std::memcpy(destination, input->data, static_cast<size_t>(taken));
  // The ranges may overlap, hence memmove: taking 2 of 7 bytes slides the last 5 to the front.
  std::memmove(input->data, input->data + taken, static_cast<size_t>(input->count - taken));
  input->count -= taken;
  return taken;
}

SInt32 WriteSerialPort(SInt16 key, SInt32 count, const void* bytes) {
  SerialPortRecord* record = FindRecord(key);
  if (!record) {
    ReportNoPortRecord();
    return -1;
  }
  ClearSerialError();
  if (!PortIsOpen(*record)) return -1;
  // A negative count becomes 0 and 3000 becomes 1024, so the caller has to advance by the answer,
  // not by the count it passed.
  const SInt32 chunk = std::clamp<SInt32>(count, 0, kSerialWriteLimit);
  return static_cast<SInt32>(
      platform::WriteSerialDevice(record->writeDescriptor, bytes, static_cast<size_t>(chunk)));
}

// Each pointer may be null. Reading does not clear the error, so repeated calls answer the same.
bool GetSerialError(SInt32* code, SInt32* value, std::string* message) {
  const SerialError& error = Driver().lastError;
  if (code) *code = error.code;
  if (value) *value = error.value;
  if (message) *message = error.message;
  return error.code != 0 || error.value != 0;
}

// Nothing to prepare on this system: the kernel lists the devices.
void InitSerialDriver() {}

void StartSerialSupport() {
  InitSerialDriver();
  Driver().started = true;
}

void StopSerialSupport() { Driver().started = false; }

bool SerialSupportStarted() { return Driver().started; }

const SerialPortRecord* FindSerialPortRecord(SInt16 key) { return FindRecord(key); }

namespace test {
void ResetSerialDriver() {
  SerialDriverState& state = Driver();
  // Records do not close their descriptors when destroyed, so open ports are closed before the
  // list is cleared.
  for (const auto& record : state.records)
    if (PortIsOpen(*record)) platform::CloseSerialDevice(record->readDescriptor);
  state.records.clear();
  state.buffers.clear();
  state.lastError = SerialError{};
  state.started = false;
}
}  // namespace test

}  // namespace language::serial
