/*
 * Checks the serial driver at two levels. The plain settings tests run tables of channel numbers
 * and settings words through the decoder and the terminal flag conversion without any device. The
 * fixture tests install pseudo-terminals as the device list, open channels on them, and compare
 * what the driver reads, writes and reports with what the other end sent or received. Driver state
 * is global, so the fixture's teardown resets it and each of its tests starts without records,
 * buffers or errors.
 */
#include "language/commands/serial/SerialDriver.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/SerialPorts.h"

namespace language::serial {
namespace {

// Pseudo-terminal pairs stand in for the machine's serial devices: their
// slave paths are the device list, and the test speaks at the masters. Each
// slave is also held open by the test, so the line keeps its input while the
// driver's port is closed.
class SerialPtyFixture : public ::testing::Test {
 protected:
  struct Pty {
    int master = -1;
    int heldSlave = -1;
    std::string path;
  };

  // Can be called once per test to build the list: device i of the driver is ptys_[i], because
  // paths and pairs are appended in the same order.
  void MakeDevices(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      Pty pty;
      pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(pty.master, 0);
      ASSERT_EQ(grantpt(pty.master), 0);
      ASSERT_EQ(unlockpt(pty.master), 0);
      pty.path = ptsname(pty.master);
      pty.heldSlave = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(pty.heldSlave, 0);
      struct termios tio;
      ASSERT_EQ(tcgetattr(pty.heldSlave, &tio), 0);
      // Raw mode from the start keeps the line from echoing, translating or holding back bytes
      // sent while the driver has no port open.
      cfmakeraw(&tio);
      ASSERT_EQ(tcsetattr(pty.heldSlave, TCSANOW, &tio), 0);
      paths.push_back(pty.path);
      ptys_.push_back(pty);
    }
    platform::sim::SetSerialDeviceList(paths);
  }

  void TearDown() override {
    // The driver lets go of its own descriptors before the pairs are closed and their numbers can
    // be reused.
    test::ResetSerialDriver();
    platform::sim::ClearSerialDeviceList();
    for (const Pty& pty : ptys_) {
      close(pty.heldSlave);
      close(pty.master);
    }
  }

  // Writes every byte at the master of a device.
  void SendFromPeer(int device, const std::string& bytes) {
    size_t done = 0;
    // A write to the non-blocking master may accept only part of the bytes, so done advances by
    // what was taken. EAGAIN goes back to the poll, and a line that stays full for five seconds
    // fails the test.
    while (done < bytes.size()) {
      struct pollfd p = {ptys_[device].master, POLLOUT, 0};
      ASSERT_EQ(poll(&p, 1, 5000), 1);
      const ssize_t n = write(ptys_[device].master, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EAGAIN) continue;
      ASSERT_GT(n, 0);
      done += static_cast<size_t>(n);
    }
  }

  // Waits (without a timer) until the line of a device has input to read.
  void AwaitLineInput(int device) {
    // Polling the held slave sees the same line as the driver's port and consumes nothing, so the
    // bytes are still there for the driver.
    struct pollfd p = {ptys_[device].heldSlave, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
  }

  // Fills the key's buffer until it holds at least `want` bytes.
  SInt32 FillUntil(SInt16 key, int device, SInt32 want) {
    // Bytes may arrive in several pieces, so fills alternate with polls. On a time-out it answers
    // the smaller count, and the caller's expectation then fails instead of the test hanging.
    SInt32 count = 0;
    for (int round = 0; round < 1000; ++round) {
      FillSerialInputBuffer(key, &count);
      if (count >= want) break;
      struct pollfd p = {ptys_[device].heldSlave, POLLIN, 0};
      if (poll(&p, 1, 5000) != 1) break;
    }
    return count;
  }

  std::string Take(SInt16 key, SInt32 count) {
    std::string bytes(static_cast<size_t>(count), '\0');
    // The string starts at the requested size to give the driver room, then shrinks to the count
    // really taken.
    bytes.resize(static_cast<size_t>(TakeSerialInput(key, count, bytes.data())));
    return bytes;
  }

  std::string ReadAtPeer(int device, size_t want) {
    std::string bytes;
    char chunk[4096];
    // May answer more than want, since each read takes whatever is there up to the chunk size, or
    // less when five seconds pass in silence.
    while (bytes.size() < want) {
      struct pollfd p = {ptys_[device].master, POLLIN, 0};
      if (poll(&p, 1, 5000) != 1) break;
      const ssize_t n = read(ptys_[device].master, chunk, sizeof chunk);
      if (n > 0) bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
  }

  // Answers -1 both for a closed port and for a key without a record.
  int PortDescriptor(SInt16 key) {
    const SerialPortRecord* record = FindSerialPortRecord(key);
    return record ? record->readDescriptor : -1;
  }

  std::vector<Pty> ptys_;
};

TEST(SerialSettingsTest, DecodesChannelNumbersAndSettingsWords) {
  struct Case {
    SInt32 channel;
    SInt32 word;
    SerialSettings want;
  };
  // The expected values follow the field order of SerialSettings: speed, parity, data bits, stop
  // code, device index, software flow, hardware flow.
  const Case cases[] = {
      // The reference setting: 9600, 8 data bits, no parity, 1 stop bit.
      {201, 0x4C0A, {9600, 0, 8, 0, 1, true, false}},
      {0, 0x4C0A, {9600, 0, 8, 0, -2, false, false}},
      {1, 0x4C0A, {9600, 0, 8, 0, -1, false, false}},
      {20, 0x0000, {57600, 0, 0, 0, -2, true, false}},
      {31, 0x0000, {57600, 0, 0, 0, -1, false, true}},
      {40, 0x0000, {57600, 0, 0, 0, -2, false, false}},
      {41, 0x0000, {57600, 0, 0, 0, -1, false, false}},
      {101, 0x0000, {57600, 0, 0, 0, 1, false, false}},
      {305, 0x0000, {57600, 0, 0, 0, 5, false, true}},
      {499, 0x0000, {57600, 0, 0, 0, 99, false, false}},
      // Speeds, including those the terminal interface has no constant for.
      {0, 1021, {230400, 0, 0, 0, -2, false, false}},
      {0, 1022, {115200, 0, 0, 0, -2, false, false}},
      {0, 380, {300, 0, 0, 0, -2, false, false}},
      {0, 30, {3600, 0, 0, 0, -2, false, false}},
      {0, 2, {28800, 0, 0, 0, -2, false, false}},
      {0, 3, {0, 0, 0, 0, -2, false, false}},
      // Data bits, parity, stop bits.
      {0, 0x080A, {9600, 0, 6, 0, -2, false, false}},
      {0, 0x040A, {9600, 0, 7, 0, -2, false, false}},
      {0, 0x100A, {9600, 1, 0, 0, -2, false, false}},
      {0, 0x200A, {9600, 0, 0, 0, -2, false, false}},
      {0, 0x300A, {9600, 2, 0, 0, -2, false, false}},
      {0, 0x800A, {9600, 0, 0, 1, -2, false, false}},
      {0, 0xC00A, {9600, 0, 0, 2, -2, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("channel " + std::to_string(c.channel) + " word " + std::to_string(c.word));
    const SerialSettings got = DecodeSerialSettings(c.channel, c.word);
    // SerialSettings has no equality operator, and comparing field by field also names the one
    // that differs.
    EXPECT_EQ(got.speed, c.want.speed);
    EXPECT_EQ(got.parity, c.want.parity);
    EXPECT_EQ(got.dataBits, c.want.dataBits);
    EXPECT_EQ(got.stopCode, c.want.stopCode);
    EXPECT_EQ(got.deviceIndex, c.want.deviceIndex);
    EXPECT_EQ(got.softwareFlow, c.want.softwareFlow);
    EXPECT_EQ(got.hardwareFlow, c.want.hardwareFlow);
  }
}

TEST(SerialSettingsTest, LineFlagsFollowTheSettings) {
  struct Case {
    SInt32 word;
    SInt32 channel;
    tcflag_t cflagSet;
    tcflag_t cflagClear;
    bool xonXoff;
  };
  // In the third case 0x340A has parity bits 0x3000, even, so PARENB is expected without PARODD,
  // and 0x0400 gives 7 data bits. Channel 301 in the second has flow digit 3, hence CRTSCTS.
  const Case cases[] = {
      {0x4C0A, 201, CS8, PARENB | PARODD | CSTOPB | CRTSCTS, true},
      {0x1000, 301, CS5 | PARENB | PARODD | CRTSCTS, CSTOPB, false},
      {0x340A, 101, CS7 | PARENB, PARODD | CSTOPB | CRTSCTS, false},
      {0xC80A, 0, CS6 | CSTOPB, PARENB | CRTSCTS, false},
      // One and a half stop bits are sent as one.
      {0x8C0A, 0, CS8, CSTOPB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The flags start out set, so a flag that has to be off proves it was actively cleared rather
    // than never set.
    struct termios tio = {};
    tio.c_iflag = INLCR | IGNCR | ICRNL | IXON | IXOFF;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_cflag = CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS;
    tio.c_lflag = ICANON | ISIG | ECHO | ECHOE;
    platform::ApplySerialLineFlags(SerialLineFor(DecodeSerialSettings(c.channel, c.word)), &tio);
    // CSIZE is a field of several bits, so it is compared as a whole; the single-bit flags are
    // checked separately below.
    EXPECT_EQ(tio.c_cflag & CSIZE, c.cflagSet & CSIZE);
    EXPECT_EQ(tio.c_cflag & (c.cflagSet & ~CSIZE), c.cflagSet & ~CSIZE);
    EXPECT_EQ(tio.c_cflag & c.cflagClear, 0u);
    EXPECT_EQ(tio.c_cflag & (CREAD | HUPCL | CLOCAL), CREAD | HUPCL | CLOCAL);
    EXPECT_EQ(tio.c_iflag & (INLCR | IGNCR | ICRNL), 0u);
    EXPECT_EQ(tio.c_iflag & IMAXBEL, static_cast<tcflag_t>(IMAXBEL));
    EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) != 0, c.xonXoff);
    EXPECT_EQ(tio.c_oflag & (OPOST | ONLCR), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ISIG | ECHO | ECHOE), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 10);
  }
}

// Channel 201 decodes to device index 1, the second of three devices, with a device on each side
// to expose an index that is off by one.
TEST_F(SerialPtyFixture, Channel201OpensTheSecondDeviceRawWithXonXoff) {
  MakeDevices(3);
  OpenSerialChannel(5, 201, 0x4C0A);
  SInt32 code = -1, value = -1;
  EXPECT_FALSE(GetSerialError(&code, &value, nullptr));
  const int fd = PortDescriptor(5);
  ASSERT_GE(fd, 0);
  // Without O_NONBLOCK a read on an idle line could wait for VTIME, which counts tenths of a
  // second: 10 is one second.
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);

  struct termios tio;
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(tio.c_lflag & (ICANON | ISIG | ECHO | ECHOE), 0u);
  EXPECT_EQ(tio.c_oflag & (OPOST | ONLCR), 0u);
  EXPECT_EQ(tio.c_iflag & (INLCR | IGNCR | ICRNL), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IMAXBEL), static_cast<tcflag_t>(IXON | IXOFF | IMAXBEL));
  EXPECT_EQ(tio.c_cflag & (CREAD | HUPCL | CLOCAL), CREAD | HUPCL | CLOCAL);
  EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 10);
  EXPECT_EQ(platform::GetSerialLineSpeed(fd), 9600);

  // The bytes of the second device reach the buffer; the first's do not.
  SendFromPeer(0, "first");
  SendFromPeer(1, "second");
  AwaitLineInput(1);
  EXPECT_EQ(FillUntil(5, 1, 6), 6);
  // Asking for 100 bytes when 6 are held answers just those 6.
  EXPECT_EQ(Take(5, 100), "second");
}

TEST_F(SerialPtyFixture, SpeedsWithAndWithoutAConstantReachTheLine) {
  MakeDevices(1);
  const struct {
    SInt32 code;
    SInt32 speed;
  } cases[] = {{1021, 230400}, {1022, 115200}, {30, 3600}, {14, 7200}, {2, 28800}, {380, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    // The codes fit in the low ten bits, so joining them with 0x0C00 changes only the data bits,
    // to eight. Each pass reopens the same key, which closes the port of the pass before.
    OpenSerialChannel(1, 0, 0x0C00 | c.code);
    EXPECT_FALSE(GetSerialError(nullptr, nullptr, nullptr));
    EXPECT_EQ(platform::GetSerialLineSpeed(PortDescriptor(1)), c.speed);
  }
}

TEST_F(SerialPtyFixture, FlowControlOnlyWhereTheChannelAsksForIt) {
  MakeDevices(1);
  // These channels decode to index -2, -1 or 0, which all name the first device, so one pair is
  // enough. The order matters too: channel 30 after 20 shows that software flow is turned off
  // again, not just left alone.
  const struct {
    SInt32 channel;
    bool software;
    bool hardware;
  } cases[] = {{0, false, false},  {20, true, false},   {30, false, true},   {40, false, false},
               {41, false, false}, {100, false, false}, {400, false, false}, {300, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    OpenSerialChannel(1, c.channel, 0x4C0A);
    struct termios tio;
    ASSERT_EQ(tcgetattr(PortDescriptor(1), &tio), 0);
    EXPECT_EQ((tio.c_iflag & IXON) != 0, c.software);
    EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.software);
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.hardware);
  }
}

// Four held bytes plus three new ones make the expected 7; the five stale ones would make it 12.
TEST_F(SerialPtyFixture, HeldBytesSurviveAReopenWhileWaitingBytesAreDropped) {
  MakeDevices(1);
  OpenSerialChannel(3, 0, 0x4C0A);
  SendFromPeer(0, "kept");
  EXPECT_EQ(FillUntil(3, 0, 4), 4);
  CloseSerialChannel(3);
  EXPECT_EQ(PortDescriptor(3), -1);

  SendFromPeer(0, "stale");
  // The stale bytes must have reached the line before the port opens, or they could arrive after
  // the driver's drain and be taken for new input.
  AwaitLineInput(0);
  OpenSerialChannel(3, 0, 0x4C0A);
  SendFromPeer(0, "new");
  EXPECT_EQ(FillUntil(3, 0, 7), 7);
  // Taking two bytes first shows that the rest moves to the front, across the join between the old
  // bytes and the new.
  EXPECT_EQ(Take(3, 2), "ke");
  EXPECT_EQ(Take(3, 100), "ptnew");
  EXPECT_EQ(Take(3, 100), "");
}

// Channel 0 decodes to index -2 and channel 1 to -1: the same device path, but different keys in
// the driver's buffer map.
TEST_F(SerialPtyFixture, ChannelsZeroAndOneShareTheDeviceButNotTheBuffer) {
  MakeDevices(1);
  OpenSerialChannel(1, 0, 0x4C0A);
  SendFromPeer(0, "abc");
  EXPECT_EQ(FillUntil(1, 0, 3), 3);
  CloseSerialChannel(1);
  OpenSerialChannel(2, 1, 0x4C0A);
  SInt32 count = -1;
  EXPECT_EQ(FillSerialInputBuffer(2, &count), 0);
  EXPECT_EQ(count, 0);
  // The first key gets its buffer back by index, so the three bytes are counted although nothing
  // new was sent.
  OpenSerialChannel(1, 0, 0x4C0A);
  EXPECT_EQ(FillSerialInputBuffer(1, &count), 3);
}

TEST_F(SerialPtyFixture, TheBufferStopsGrowingWhenFullUntilBytesAreTaken) {
  MakeDevices(1);
  OpenSerialChannel(1, 0, 0x4C0A);
  std::string bytes;
  // 12000 bytes exceed the 10240 the buffer holds, leaving 1760 for the line. The repeating
  // alphabet reveals lost or shifted bytes, unless the shift is a multiple of 26.
  for (int i = 0; i < 12000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  SendFromPeer(0, bytes);
  EXPECT_EQ(FillUntil(1, 0, kSerialBufferSize), kSerialBufferSize);
  SInt32 count = 0;
  EXPECT_EQ(FillSerialInputBuffer(1, &count), kSerialBufferSize);
  EXPECT_EQ(Take(1, 100), bytes.substr(0, 100));
  // Taking 100 bytes left 10140, so this fill has room for exactly 100 more from the line.
  EXPECT_EQ(FillUntil(1, 0, kSerialBufferSize), kSerialBufferSize);
  // The buffer now holds bytes 100 to 10339 of the sent string, and the request for 12000 is cut
  // to those 10240.
  EXPECT_EQ(Take(1, 12000), bytes.substr(100, kSerialBufferSize));
}

TEST_F(SerialPtyFixture, WritesGoOutAtMostAKilobyteAtATime) {
  MakeDevices(1);
  OpenSerialChannel(1, 0, 0x4C0A);
  const std::string bytes(3000, 'w');
  EXPECT_EQ(WriteSerialPort(1, 3000, bytes.data()), kSerialWriteLimit);
  // Emptying the peer's side here keeps these bytes from mixing with the next write.
  EXPECT_EQ(ReadAtPeer(0, kSerialWriteLimit), bytes.substr(0, kSerialWriteLimit));
  EXPECT_EQ(WriteSerialPort(1, 5, "hello"), 5);
  EXPECT_EQ(ReadAtPeer(0, 5), "hello");
  EXPECT_FALSE(GetSerialError(nullptr, nullptr, nullptr));
}

TEST_F(SerialPtyFixture, DriverErrors) {
  MakeDevices(1);
  SInt32 code = 0, value = 0, count = -1;
  std::string message;

  // No port record for the key.
  EXPECT_EQ(FillSerialInputBuffer(9, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(GetSerialError(&code, &value, &message));
  EXPECT_EQ(code, kSerialNoPortError);
  EXPECT_EQ(value, -28);
  EXPECT_EQ(WriteSerialPort(9, 1, "x"), -1);
  EXPECT_TRUE(GetSerialError(&code, &value, nullptr));
  EXPECT_EQ(code, kSerialNoPortError);

  // A device index past the list.
  OpenSerialChannel(9, 102, 0x4C0A);
  EXPECT_TRUE(GetSerialError(&code, &value, &message));
  EXPECT_EQ(code, kSerialDeviceError);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(PortDescriptor(9), -1);

  // A device that cannot be opened.
  platform::sim::SetSerialDeviceList({"/nonexistent/tty-q7"});
  OpenSerialChannel(9, 0, 0x4C0A);
  EXPECT_TRUE(GetSerialError(&code, &value, &message));
  EXPECT_EQ(code, kSerialDeviceError);
  EXPECT_EQ(value, ENOENT);
  EXPECT_EQ(PortDescriptor(9), -1);

  // No devices at all.
  platform::sim::SetSerialDeviceList({});
  std::string path;
  // Even the first device needs a list of at least one entry.
  EXPECT_FALSE(FindSerialDevicePath(0, &path));
  EXPECT_TRUE(GetSerialError(&code, &value, nullptr));
  EXPECT_EQ(code, kSerialDeviceError);
}

TEST_F(SerialPtyFixture, ChannelElevenOnlyClosesThePort) {
  MakeDevices(1);
  OpenSerialChannel(4, 0, 0x4C0A);
  ASSERT_GE(PortDescriptor(4), 0);
  OpenSerialChannel(4, kNoSerialChannel, 0x4C0A);
  EXPECT_EQ(PortDescriptor(4), -1);
  // The record still holds channel 0, because channel 11 is never stored.
  EXPECT_EQ(FindSerialPortRecord(4)->channelNumber, 0);
  EXPECT_FALSE(GetSerialError(nullptr, nullptr, nullptr));
}

// Runs without the fixture, so it relies on the flag being off beforehand and leaves it off for
// later tests.
TEST(SerialSupportTest, StartsAndStops) {
  EXPECT_FALSE(SerialSupportStarted());
  StartSerialSupport();
  EXPECT_TRUE(SerialSupportStarted());
  StopSerialSupport();
  EXPECT_FALSE(SerialSupportStarted());
}

}  // namespace
}  // namespace language::serial
