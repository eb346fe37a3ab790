/*
 * Drives the WinINet FTP calls against a test responder and compares what the client reports with
 * what the responder received. A test starts the responder first, then connects through the
 * fixture's session, changes folders and puts files. The responder's stored files and its log of
 * commands show what was really sent, while the last error and last reply show what a caller would
 * see. At the end the session is closed before the responder goes away.
 */
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/ftp_responder.h"
#include "testing/home.h"

namespace {

using krt::testing::FtpResponder;

constexpr uint32_t kModule = 0xC0A800DD;  // 192.168.0.221

std::string LastResponse() {
  char text[512] = {};
  // The length goes in as the buffer's size. The error starts non-zero, though only the text is
  // returned.
  DWORD error = 1, length = sizeof text;
  // A failed call stays distinct from an empty reply, which one of the failure cases expects.
  if (!InternetGetLastResponseInfoA(&error, text, &length)) return "(none)";
  return text;
}

std::string CurrentFolder(HINTERNET ftp) {
  char folder[MAX_PATH] = {};
  DWORD length = sizeof folder;
  return FtpGetCurrentDirectoryA(ftp, folder, &length) ? folder : "(failed)";
}

class WinInet : public krt::testing::HomeTest {
 protected:
  void Start(FtpResponder::Options options) {
    responder_ = std::make_unique<FtpResponder>(options);
    // Serving has to begin before Connect, which dials this same address.
    responder_->Serve(kModule);
  }
  // The user and password are null, which leads to an anonymous login. The port can be changed to
  // reach one that nobody serves.
  HINTERNET Connect(INTERNET_PORT port = 21) {
    return InternetConnectA(session_, "192.168.0.221", port, nullptr, nullptr, INTERNET_SERVICE_FTP, 0, 1);
  }
  // A local file of the test's home, as a Windows path.
  std::string LocalFile(const std::string& name, const std::string& bytes) {
    std::string path = "C:\\" + name;
    // CREATE_ALWAYS replaces an earlier file, so several cases can use one name.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr));
    CloseHandle(f);
    return path;
  }
  void TearDown() override {
    InternetCloseHandle(session_);
    responder_.reset();
  }

  // Opened when the fixture object is built, so each test has a session of its own.
  HINTERNET session_ = InternetOpenA("test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  std::unique_ptr<FtpResponder> responder_;
};

TEST_F(WinInet, PutFileSendsTheBytesUnchangedInEitherType) {
  Start({.folders = {"/", "/OnboardFlash", "/OnboardFlash/QUORVA"}});
  HINTERNET ftp = Connect();
  ASSERT_NE(ftp, nullptr) << GetLastError();
  EXPECT_EQ(CurrentFolder(ftp), "/");
  ASSERT_TRUE(FtpSetCurrentDirectoryA(ftp, "OnboardFlash")) << GetLastError() << " " << LastResponse();
  ASSERT_TRUE(FtpSetCurrentDirectoryA(ftp, "QUORVA")) << GetLastError() << " " << LastResponse();
  EXPECT_EQ(CurrentFolder(ftp), "/OnboardFlash/QUORVA");

  // The length is explicit because the bytes include a null. The literal is split after \x00,
  // since the "e" of "end" would otherwise be read as another hex digit.
  const std::string bytes = std::string("line\r\nbare\nlone\r\x1a\xff\x00" "end", 22);
  static const struct {
    DWORD flags;
    const char* name;
    char type;
  } cases[] = {{FTP_TRANSFER_TYPE_ASCII, "a.dll", 'A'}, {FTP_TRANSFER_TYPE_BINARY, "i.dll", 'I'}};
  for (auto c : cases) {
    ASSERT_TRUE(FtpPutFileA(ftp, LocalFile(c.name, bytes).c_str(), c.name, c.flags, 1)) << GetLastError();
    auto files = responder_->Files();
    auto stored = files.find(std::string("/OnboardFlash/QUORVA/") + c.name);
    ASSERT_NE(stored, files.end()) << c.name;
    // The type does reach the server as A or I, yet the bytes must match in both: even in ASCII
    // the bare \n gains no \r.
    EXPECT_EQ(stored->second.type, c.type);
    EXPECT_EQ(stored->second.bytes, bytes) << c.name;
  }
  // Active mode, one login.
  auto commands = responder_->Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER anonymous"), 1);
  // Active mode announces a port for every transfer, so two puts give two EPRT commands.
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](auto& l) { return l.starts_with("EPRT "); }), 2);
  EXPECT_TRUE(InternetCloseHandle(ftp));
}

TEST_F(WinInet, RefusedChangeKeepsTheFolderAndTheReply) {
  Start({.folders = {"/", "/OnboardFlash"}});
  HINTERNET ftp = Connect();
  ASSERT_NE(ftp, nullptr) << GetLastError();
  // A leading backslash is taken as the server's root and turned into a slash.
  ASSERT_TRUE(FtpSetCurrentDirectoryA(ftp, "\\OnboardFlash"));
  EXPECT_FALSE(FtpSetCurrentDirectoryA(ftp, "QUORVA"));
  // This code means that the server's own words are kept, to be fetched as the last response.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
  EXPECT_EQ(LastResponse(), "550 No such folder.\r\n");
  EXPECT_EQ(CurrentFolder(ftp), "/OnboardFlash");
  auto commands = responder_->Commands();
  // The client sends the full path, joining the relative name to its current folder.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "CWD /OnboardFlash/QUORVA"), commands.end());
  // The folder that stayed current still serves.
  ASSERT_TRUE(FtpPutFileA(ftp, LocalFile("nk.bin", "image").c_str(), "nk.bin", FTP_TRANSFER_TYPE_ASCII, 1))
      << GetLastError() << " " << LastResponse();
  EXPECT_EQ(responder_->Files()["/OnboardFlash/nk.bin"].bytes, "image");
  InternetCloseHandle(ftp);
}

TEST_F(WinInet, FailuresGiveWinInetCodes) {
  static const struct {
    const char* name;
    FtpResponder::Options options;
    INTERNET_PORT port;
    bool localFileExists;
    DWORD error;
    const char* reply;
  } cases[] = {
      {"login refused", {.refuseLogin = true}, 21, true, ERROR_INTERNET_LOGIN_FAILURE, "530 Login incorrect.\r\n"},
      {"store refused", {.refuseStore = true}, 21, true, ERROR_INTERNET_EXTENDED_ERROR, "553 Could not create file.\r\n"},
      {"port not served", {}, 2121, true, ERROR_INTERNET_CANNOT_CONNECT, ""},
      {"local file missing", {}, 21, false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own options, so it gets a new responder, dropped at the end of the
    // round.
    Start(c.options);
    std::string local = c.localFileExists ? LocalFile("f.bin", "x") : "C:\\missing.bin";
    HINTERNET ftp = Connect(c.port);
    // A refused login or an unserved port leaves `ftp` null and the put is skipped; the other
    // cases fail in the put itself.
    bool ok = ftp && FtpPutFileA(ftp, local.c_str(), "f.bin", FTP_TRANSFER_TYPE_BINARY, 1);
    EXPECT_FALSE(ok);
    // Read before any further call, since fetching the reply or closing the handle may change it.
    EXPECT_EQ(GetLastError(), c.error);
    // Null means the reply is not checked: a missing local file is no matter of the server's. An
    // empty string does check that the reply is empty.
    if (c.reply) {
      EXPECT_EQ(LastResponse(), c.reply);
    }
    if (ftp) InternetCloseHandle(ftp);
    responder_.reset();
  }
  EXPECT_EQ(w32::InternetErrorText(ERROR_INTERNET_CANNOT_CONNECT),
            "A connection with the server could not be established\r\n");
}

}  // namespace
