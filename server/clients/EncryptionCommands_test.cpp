#include "server/clients/EncryptionCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "language/core/CommandParams.h"
#include "language/core/InlineCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "server/clients/ResetForTests.h"
#include "server/clients/SslBundle.h"
#include "server/clients/SslTestCredentials.h"
#include "shell/ErrorReporting.h"

namespace server {
namespace {

using language::CommandParam;
using language::test::MakeData;
using language::test::MakeLongint;
using language::test::MakeLongintArray;
using language::test::MakeTextArray;
using language::test::VariableParam;

int gBlockYields = 0;

// The encryption commands over the real bundle, with variables of a process
// of the case's own, checked against the openssl command line. Keys are made
// for each case (1,024 bits where the length does not matter: quick to make)
// and written, when the peer needs them, into the case's temporary folder.
class EncryptionCommandsTest : public language::test::CommandArgsFixture {
 protected:
  void SetUp() override {
    CommandArgsFixture::SetUp();
    ResetForTests();
    ASSERT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
    folder_ = platform::test::MakeTempFolder("encryption");
    ASSERT_FALSE(folder_.empty());
    gBlockYields = 0;
    LangHooks().yieldIfSliceExpired = [] { ++gBlockYields; };
  }
  void TearDown() override {
    ResetForTests();
    platform::test::RemoveTempFolder(folder_);
    CommandArgsFixture::TearDown();
  }

  // Runs the command over the slots, as the dispatcher does: OK at 0 first.
  void RunCommand(SInt16 number, std::vector<language::CommandSlot> slots) {
    language::CommandArgs args = Args(std::move(slots));
    args.command = number;
    language::SetOK(0);
    RunEncryptionCommand(&args);
  }

  void PutBlob(const std::string& name, const std::string& bytes) {
    Put(name, MakeData(kBlobType, bytes));
  }
  std::string Blob(const std::string& name) {
    const LangValue v = Get(name);
    if (v.type != kBlobType || v.handle == nullptr) return {};
    return std::string(*v.handle, GetHandleSize(v.handle));
  }

  // A key pair of the length into the variables <prefix>priv and <prefix>pub.
  void MakeKeyPair(const std::string& prefix, SInt32 bits) {
    CommandParam priv = VariableParam(prefix + "priv"), pub = VariableParam(prefix + "pub");
    LangValue length = MakeLongint(bits);
    RunCommand(688, {&priv, &pub, &length});
    ASSERT_EQ(ProcessOKValue(), 1);
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs the openssl command line in the case's folder; its exit status.
  int OpenSsl(const std::string& arguments) {
    const std::string command = "cd '" + folder_ + "' && openssl " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
  }

  std::string folder_;
};

TEST_F(EncryptionCommandsTest, KeyPairLengthsFollowTheSoundMinimum) {
  struct Case {
    const char* name;
    SInt32 bits;
    int madeBits;  // 0: refused
  };
  const Case cases[] = {
      {"0 makes 2,048 bits", 0, 2048},
      {"1,024 is the least accepted", 1024, 1024},
      {"512 is factorable today", 512, 0},
      {"one bit short", 1023, 0},
      {"negative", -2048, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutBlob("priv", "old private");
    PutBlob("pub", "old public");
    shell::LanguageErrorCode() = 0;
    CommandParam priv = VariableParam("priv"), pub = VariableParam("pub");
    LangValue length = MakeLongint(c.bits);
    RunCommand(688, {&priv, &pub, &length});
    if (c.madeBits == 0) {
      EXPECT_EQ(ProcessOKValue(), 0);
      EXPECT_EQ(Error(), 1);
      EXPECT_EQ(Blob("priv"), "old private");
      EXPECT_EQ(Blob("pub"), "old public");
      continue;
    }
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(Error(), 0);
    // The peer reads the private key, finds its length, and derives the same
    // public key as the one stored beside it.
    WriteFile("priv.pem", Blob("priv"));
    ASSERT_EQ(OpenSsl("pkey -in priv.pem -noout -text > text.txt"), 0);
    EXPECT_NE(ReadFile("text.txt").find("(" + std::to_string(c.madeBits) + " bit"),
              std::string::npos);
    ASSERT_EQ(OpenSsl("pkey -in priv.pem -pubout -out derived.pem"), 0);
    EXPECT_EQ(ReadFile("derived.pem"), Blob("pub"));
  }
}

TEST_F(EncryptionCommandsTest, TheInlineCommandReachesTheBundleOnlyWhenLoaded) {
  language::InlineCommandSeams().sslBundleLoaded = &IsSslBundleLoaded;
  language::InlineCommandSeams().sslBundleCommand = &RunEncryptionCommand;
  CommandParam priv = VariableParam("priv"), pub = VariableParam("pub");
  LangValue length = MakeLongint(1024);
  language::CommandArgs args = Args({&priv, &pub, &length});
  args.command = 688;
  language::RunInlineCommand(&args);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Blob("priv").rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);

  UnloadSslBundle();
  PutBlob("priv", "kept");
  language::RunInlineCommand(&args);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Error(), 1);
  EXPECT_EQ(Blob("priv"), "kept");
}

TEST_F(EncryptionCommandsTest, EncryptedBlobsDecryptToTheirBytes) {
  MakeKeyPair("a", 1024);  // 128-byte blocks carrying 117 bytes each
  MakeKeyPair("b", 1024);
  struct Case {
    const char* name;
    std::size_t size;
    bool twoKeys;
    std::size_t blocks;  // of the private key's pass
  };
  const Case cases[] = {
      {"one byte", 1, false, 1},
      {"one full block", 117, false, 1},
      {"one byte more", 118, false, 2},
      {"many blocks", 1000, false, 9},
      {"one byte, both keys", 1, true, 1},
      // Two blocks of 128 bytes again need three blocks of the public key.
      {"a block more, both keys", 118, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plain(c.size, '\0');
    for (std::size_t i = 0; i < c.size; ++i) plain[i] = char(i * 7 + 1);
    PutBlob("data", plain);
    gBlockYields = 0;
    CommandParam data = VariableParam("data"), aPriv = VariableParam("apriv"),
                 aPub = VariableParam("apub"), bPriv = VariableParam("bpriv"),
                 bPub = VariableParam("bpub");
    if (c.twoKeys)
      RunCommand(689, {&data, &aPriv, &bPub});
    else
      RunCommand(689, {&data, &aPriv});
    ASSERT_EQ(ProcessOKValue(), 1);
    const std::string encrypted = Blob("data");
    ASSERT_GE(encrypted.size(), 4u);
    EXPECT_EQ(encrypted.substr(0, 4), std::string("\x01\x01\x00\x00", 4));
    const std::size_t secondBlocks = c.twoKeys ? (c.blocks * 128 + 116) / 117 : 0;
    EXPECT_EQ(encrypted.size(), 4 + 128 * (c.twoKeys ? secondBlocks : c.blocks));
    EXPECT_EQ(gBlockYields, int(c.blocks + secondBlocks)) << "one yield per block";

    if (c.twoKeys)
      RunCommand(690, {&data, &aPub, &bPriv});
    else
      RunCommand(690, {&data, &aPub});
    ASSERT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(Blob("data"), plain);
  }
}

TEST_F(EncryptionCommandsTest, TheOpenSslCommandLineReadsAndWritesTheBlocks) {
  MakeKeyPair("", 1024);
  WriteFile("priv.pem", Blob("priv"));
  WriteFile("pub.pem", Blob("pub"));
  const std::string plain = "the bytes of one block";

  // One block of ours, without its header, is a PKCS#1 signature block that
  // the public key recovers.
  PutBlob("data", plain);
  CommandParam data = VariableParam("data"), priv = VariableParam("priv"),
               pub = VariableParam("pub");
  RunCommand(689, {&data, &priv});
  ASSERT_EQ(ProcessOKValue(), 1);
  WriteFile("block.bin", Blob("data").substr(4));
  ASSERT_EQ(OpenSsl("pkeyutl -verifyrecover -pubin -inkey pub.pem -in block.bin -out back.bin"), 0);
  EXPECT_EQ(ReadFile("back.bin"), plain);

  // A block the peer made, behind the older 3-byte header (second byte 2)
  // and behind the usual one.
  WriteFile("plain.bin", plain);
  ASSERT_EQ(OpenSsl("pkeyutl -sign -inkey priv.pem -in plain.bin -out theirs.bin"), 0);
  const std::string theirs = ReadFile("theirs.bin");
  for (const std::string& header :
       {std::string("\x01\x02\x00", 3), std::string("\x07\x01\x00\x00", 4)}) {
    SCOPED_TRACE(header.size());
    PutBlob("data", header + theirs);
    RunCommand(690, {&data, &pub});
    ASSERT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(Blob("data"), plain);
  }
}

TEST_F(EncryptionCommandsTest, FailuresLeaveTheBlobAndSetOkToZero) {
  MakeKeyPair("", 1024);
  MakeKeyPair("other", 1024);
  PutBlob("sealed", "x");
  CommandParam sealed = VariableParam("sealed"), priv = VariableParam("priv");
  RunCommand(689, {&sealed, &priv});
  ASSERT_EQ(ProcessOKValue(), 1);
  const std::string sealedBytes = Blob("sealed");
  PutBlob("garbage", "-----BEGIN PRIVATE KEY-----\nnot a key\n");

  struct Case {
    const char* name;
    SInt16 command;
    std::string blob;
    const char* key;
    SInt16 error;  // 0: shown, not recorded
  };
  const Case cases[] = {
      {"an empty BLOB is not encrypted", 689, "", "priv", 1},
      {"a key that does not load", 689, "data", "garbage", 1},
      {"a missing key", 689, "data", "nokey", 1},
      {"an empty BLOB is only shown on decryption", 690, "", "pub", 0},
      {"the other pair's public key", 690, sealedBytes, "otherpub", 1},
      {"a header and nothing else", 690, std::string("\x01\x01\x00\x00", 4), "pub", 1},
      {"a cut block", 690, sealedBytes.substr(0, sealedBytes.size() - 1), "pub", 1},
  };
  std::vector<std::string> shown;
  static std::vector<std::string>* shownNow = nullptr;
  shownNow = &shown;
  shell::ErrorReports().errorDialogsOn = 1;
  shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
    shownNow->push_back(r.lines[0]);
    return shell::ErrorDialogAnswer{};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    shell::LanguageErrorCode() = 0;
    PutBlob("data", c.blob);
    CommandParam data = VariableParam("data"), key = VariableParam(c.key);
    RunCommand(c.command, {&data, &key});
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(shown.size(), 1u) << "one error dialog";
    EXPECT_EQ(Blob("data"), c.blob);
  }
  shell::ErrorReports().errorDialogsOn = 0;
}

TEST_F(EncryptionCommandsTest, CertificateRequestsVerifyWithThePeer) {
  MakeKeyPair("", 1024);
  // Subject codes: 13 common name, 14 country, 15 locality (which takes 128
  // characters); a text is cut to 80 characters, and Mac Roman reaches the
  // request as UTF-8.
  Put("codes", MakeLongintArray({13, 14, 15}));
  Put("texts", MakeTextArray({"www.example.test", "CH", "Caf\x8E " + std::string(90, 'o')}));
  CommandParam priv = VariableParam("priv"), request = VariableParam("request"),
               codes = VariableParam("codes"), texts = VariableParam("texts");
  RunCommand(691, {&priv, &request, &codes, &texts});
  ASSERT_EQ(ProcessOKValue(), 1);
  WriteFile("request.pem", Blob("request"));
  ASSERT_EQ(OpenSsl("req -verify -in request.pem -noout -nameopt utf8,sep_comma_plus "
                    "-subject > subject.txt"),
            0);
  const std::string subject = ReadFile("subject.txt");
  EXPECT_NE(subject.find("CN=www.example.test"), std::string::npos) << subject;
  EXPECT_NE(subject.find("C=CH"), std::string::npos) << subject;
  EXPECT_NE(subject.find("L=Caf\xC3\xA9 " + std::string(75, 'o') + "\n"), std::string::npos)
      << subject;

  struct Case {
    const char* name;
    LangValue codes;
    LangValue texts;
  };
  Case failures[] = {
      {"no codes", MakeLongintArray({}), MakeTextArray({})},
      {"a code OpenSSL does not know", MakeLongintArray({13, 999999}), MakeTextArray({"a", "b"})},
      {"a country of three letters", MakeLongintArray({14}), MakeTextArray({"CHE"})},
      {"an organisation name longer than 64", MakeLongintArray({17}),
       MakeTextArray({std::string(65, 'x')})},
  };
  for (Case& c : failures) {
    SCOPED_TRACE(c.name);
    shell::LanguageErrorCode() = 0;
    Put("codes", c.codes);
    Put("texts", c.texts);
    PutBlob("request", "kept");
    RunCommand(691, {&priv, &request, &codes, &texts});
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(Error(), 1);
    EXPECT_EQ(Blob("request"), "kept");
  }
}

TEST(EncryptionOutputBounds, FollowTheBlockArithmetic) {
  struct Case {
    SInt64 keyBytes, dataBytes, encrypt;
  };
  const Case cases[] = {
      {64, 10, 75},  {64, 106, 225}, {64, 52, 75}, {64, 53, 150},
      {256, 0, 267}, {11, 5, 0},     {12, 1, 46},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncryptionOutputBound(c.keyBytes, c.dataBytes), c.encrypt)
        << c.keyBytes << " " << c.dataBytes;
    EXPECT_EQ(DecryptionOutputBound(c.dataBytes), c.dataBytes);
  }
}

TEST(SslDefaultCredentials, ComeFromTheStructureFolderFiles) {
  ResetForTests();
  ASSERT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
  const SslBundleProcs* procs = LoadedSslBundleProcs();
  const std::string folder = platform::test::MakeTempFolder("credentials");
  SetSslCertificatePaths(folder, false);
  EXPECT_FALSE(SslFileExists(SslKeyPath()));
  EXPECT_FALSE(SslFileExists(""));
  EXPECT_EQ(NewFileKey(), nullptr);
  EXPECT_EQ(NewDefaultPrivateKey(), nullptr);
  EXPECT_EQ(NewDefaultCertificate(), nullptr);

  ASSERT_TRUE(test::WriteTestCredentials(test::MakeTestCredentials(), folder));
  EXPECT_TRUE(SslFileExists(SslKeyPath()));
  SslRsaKey* key = NewDefaultPrivateKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ops->size(key), 72) << "the P-256 test key's signature size";
  SslCertificate* certificate = NewDefaultCertificate();
  ASSERT_NE(certificate, nullptr);
  std::size_t length = 0;
  EXPECT_EQ(certificate->ops->exportPem(certificate, nullptr, &length), 0);
  std::string pem(length, '\0');
  EXPECT_EQ(certificate->ops->exportPem(certificate, pem.data(), &length), 0);
  std::ifstream file(SslCertificatePath());
  EXPECT_EQ(pem, std::string(std::istreambuf_iterator<char>(file), {}));
  procs->freeRsaKey(key);
  procs->freeCertificate(certificate);
  ResetForTests();
  platform::test::RemoveTempFolder(folder);
}

}  // namespace
}  // namespace server
