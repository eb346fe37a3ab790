/*
 * Drives the FTP connection and exception classes of a WinInet session against a responder that
 * the fixture serves at one address. The first test changes folder, uploads a local file and
 * compares what the responder stored. The second runs a table of failing calls, some of which
 * throw by themselves while others return FALSE and have the last error thrown for them, so that
 * one catch block checks code, context and text.
 */
#include <afxinet.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/ftp_responder.h"
#include "testing/home.h"

namespace {

using krt::testing::FtpResponder;

constexpr uint32_t kModule = 0xC0A800DD;  // 192.168.0.221

std::string Message(CInternetException* e) {
  char text[1024] = {};
  e->GetErrorMessage(text, sizeof text);
  return text;
}

class InternetClasses : public krt::testing::HomeTest {
 protected:
  InternetClasses() : responder_({.folders = {"/", "/OnboardFlash"}}) { responder_.Serve(kModule); }
  FtpResponder responder_;
  // The second argument is the context, 1, which the exception checks expect to find again.
  CInternetSession session_{nullptr, 1, PRE_CONFIG_INTERNET_ACCESS, nullptr, nullptr, 0};
};

TEST_F(InternetClasses, FtpConnectionUploadsIntoTheCurrentFolder) {
  std::unique_ptr<CFtpConnection> ftp(new CFtpConnection(&session_, "192.168.0.221", nullptr, nullptr, 1, 21, FALSE));
  ASSERT_TRUE(ftp->SetCurrentDirectory("OnboardFlash"));
  CString folder;
  ASSERT_TRUE(ftp->GetCurrentDirectory(folder));
  EXPECT_STREQ(folder, "/OnboardFlash");
  HANDLE f = CreateFileA("C:\\nk.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  // Seven bytes: six characters and the newline, without the terminating zero.
  WriteFile(f, "B000FF\n", 7, &done, nullptr);
  CloseHandle(f);
  ASSERT_TRUE(ftp->PutFile("C:\\nk.bin", "nk.bin", FTP_TRANSFER_TYPE_ASCII, 1));
  auto files = responder_.Files();
  EXPECT_EQ(files["/OnboardFlash/nk.bin"].bytes, "B000FF\n");
  EXPECT_EQ(files["/OnboardFlash/nk.bin"].type, 'A');
  ftp->Close();
}

TEST_F(InternetClasses, ExceptionsCarryTheServersReplyOrWinInetsText) {
  std::unique_ptr<CFtpConnection> ftp(session_.GetFtpConnection("192.168.0.221"));
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;
    const char* message;
  };
  const Case cases[] = {
      {"refused change", [&] { return ftp->SetCurrentDirectory("QUORVA"); }, ERROR_INTERNET_EXTENDED_ERROR,
       "550 No such folder.\r\n"},
      {"missing local file", [&] { return ftp->PutFile("C:\\none.bin", "none.bin"); }, ERROR_FILE_NOT_FOUND,
       "The system cannot find the file specified.\r\n"},
      {"port not served",
       [&] {
         // The constructor itself is expected to throw; reaching the return would end in
         // ADD_FAILURE.
         CFtpConnection other(&session_, "192.168.0.221", nullptr, nullptr, 1, 23);
         return TRUE;
       },
       ERROR_INTERNET_CANNOT_CONNECT, "A connection with the server could not be established\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Picks up the thread's last error, so nothing may run between the failed call and this
      // throw.
      if (!c.call()) AfxThrowInternetException(1);
      ADD_FAILURE() << "no exception";
    } catch (CInternetException* e) {
      EXPECT_EQ(e->m_dwError, c.error);
      EXPECT_EQ(e->m_dwContext, 1u);
      EXPECT_EQ(Message(e), c.message);
      // MFC exceptions are thrown by pointer, and the handler that ends one must free it.
      e->Delete();
    }
  }
  // The message is cut to the buffer.
  CInternetException e(ERROR_INTERNET_TIMEOUT);
  // Room for seven characters and the terminating zero; a cut message still counts as success.
  char text[8];
  ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
  EXPECT_STREQ(text, "The ope");
}

}  // namespace
