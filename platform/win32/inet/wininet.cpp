// The internet core: WinInet's FTP calls over libcurl.
#include <arpa/inet.h>
#include <curl/curl.h>

#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ftp_reply.h"
#include "win32/address_map.h"

namespace {

// WinInet's time-outs (connect, reply, data), on the real clock inside libcurl.
constexpr int kTimeoutSeconds = 60;

// The virtual destructor lets the handle table own sessions and connections through one base type,
// and makes that type polymorphic, as the dynamic cast in Lookup needs.
struct InternetObject {
  virtual ~InternetObject() = default;
};

struct Session final : InternetObject {
  std::string agent;
};

// One FTP login and its libcurl handle. The destructor's body runs while the members are still
// alive, which matters because closing the handle may send QUIT and pass the server's answer to
// replies.
struct FtpConnection final : InternetObject {
  ~FtpConnection() override {
    if (curl) curl_easy_cleanup(curl);
    // libcurl uses this list without copying it, so it is freed after the handle. It may be null,
    // when no route was needed.
    curl_slist_free_all(connectTo);
  }
  std::mutex mutex;  // one call at a time
  CURL* curl = nullptr;
  curl_slist* connectTo = nullptr;
  std::string base;       // "ftp://host:port"
  std::string folder = "/";  // the current folder, as the server accepted it
  w32::inet::FtpReplies replies;
};

std::mutex g_mutex;
// Owns each open object under its address, which is also the HINTERNET given to callers. g_mutex
// guards the map alone; calls release it before they take a connection's mutex, so a long transfer
// does not block other handles.
std::map<const void*, std::shared_ptr<InternetObject>> g_handles;
// Kept per thread, like the last error, so that a failure on one thread does not replace the text
// another is about to read.
thread_local std::string t_lastResponse;

HINTERNET Register(std::shared_ptr<InternetObject> object) {
  HINTERNET h = object.get();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handles[h] = std::move(object);
  return h;
}

template <typename T>
std::shared_ptr<T> Lookup(HINTERNET h) {
  // The returned shared_ptr keeps the object alive for the whole call, even if another thread
  // closes the handle meanwhile. An unknown handle and one of the wrong kind both give nullptr.
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_handles.find(h);
  if (it == g_handles.end()) return nullptr;
  return std::dynamic_pointer_cast<T>(it->second);
}

void StartCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The server's reply lines (libcurl passes every FTP reply line here).
size_t OnReplyLine(char* data, size_t size, size_t count, void* user) {
  static_cast<FtpConnection*>(user)->replies.Feed(data, size * count);
  // Any other count would make libcurl abort the transfer.
  return size * count;
}

// A failed call's WinInet code; a refusing reply is kept for InternetGetLastResponseInfo.
DWORD Fail(FtpConnection& c, CURLcode rc) {
  const std::string& reply = c.replies.last();
  // FTP codes from 400 up are refusals. No reply gives code 0, so a connection that broke in
  // silence counts as not refused: CURLE_RECV_ERROR then becomes 12030, but 12003 after a 550.
  bool refused = w32::inet::FtpReplies::Code(reply) >= 400;
  DWORD code;
  switch (rc) {
    case CURLE_COULDNT_CONNECT: code = ERROR_INTERNET_CANNOT_CONNECT; break;
    case CURLE_COULDNT_RESOLVE_HOST: code = ERROR_INTERNET_NAME_NOT_RESOLVED; break;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT: code = ERROR_INTERNET_TIMEOUT; break;
    case CURLE_LOGIN_DENIED: code = ERROR_INTERNET_LOGIN_FAILURE; break;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: code = refused ? ERROR_INTERNET_EXTENDED_ERROR : ERROR_INTERNET_CONNECTION_ABORTED; break;
    case CURLE_OUT_OF_MEMORY: code = ERROR_NOT_ENOUGH_MEMORY; break;
    default: code = refused ? ERROR_INTERNET_EXTENDED_ERROR : ERROR_INTERNET_INTERNAL_ERROR; break;
  }
  // Cleared when there was no refusal, so that the text of an earlier failure is not reported for
  // this one.
  t_lastResponse = refused ? reply : std::string();
  SetLastError(code);
  return code;
}

// Runs one request on the connection's handle: from a fresh handle it connects and logs in
// first; libcurl keeps the connection for the next request.
CURLcode Perform(FtpConnection& c, const std::string& url) {
  // Fail judges by the last reply, so those of the request before must not linger.
  c.replies.Clear();
  curl_easy_setopt(c.curl, CURLOPT_URL, url.c_str());
  CURLcode rc = curl_easy_perform(c.curl);
  // Options stay on a libcurl handle between requests. The callers set theirs just before this
  // call, and READDATA may point into FtpPutFileA's stack, so it must not outlive the request.
  curl_easy_setopt(c.curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(c.curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(c.curl, CURLOPT_READFUNCTION, nullptr);
  curl_easy_setopt(c.curl, CURLOPT_READDATA, nullptr);
  return rc;
}

// The URL of a folder (ending in '/') or of a file in it, absolute from the server's root.
std::string Url(FtpConnection& c, const std::string& folder, const std::string& file = {}) {
  // The escaped slash makes the path absolute; a plain one would leave it relative to the login
  // folder. Folder "/a/b" with file "c d" ends as "/%2Fa/b/c%20d". Parts are escaped one by one so
  // that the separators stay slashes.
  std::string url = c.base + "/%2F";
  auto add = [&](const std::string& part) {
    char* e = curl_easy_escape(c.curl, part.c_str(), int(part.size()));
    url += e ? e : "";
    curl_free(e);
  };
  size_t from = 1;
  while (from < folder.size()) {
    size_t to = folder.find('/', from);
    if (to == std::string::npos) to = folder.size();
    add(folder.substr(from, to - from));
    url += '/';
    from = to + 1;
  }
  if (!file.empty()) add(file);
  return url;
}

// The folder that `name` names from `folder` ("/a" + "b" = "/a/b"; "\x", "..", ".").
std::string Resolve(const std::string& folder, const char* name) {
  std::string path = name;
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  std::string result = path.starts_with('/') ? "/" : folder;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    std::string part = path.substr(from, to - from);
    if (part == "..") {
      size_t slash = result.rfind('/');
      // From "/a/b" this leaves "/a". The leading slash is never cut, so "/a" gives "/" and ".."
      // at the root stays there.
      result.erase(slash == 0 ? 1 : slash);
    } else if (!part.empty() && part != ".") {
      if (result.back() != '/') result += '/';
      result += part;
    }
    from = to + 1;
  }
  return result;
}

struct Upload {
  HANDLE file;
  // ReadFile's error, noted in the callback because libcurl's own result code cannot carry it.
  DWORD error = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<Upload*>(user);
  DWORD done = 0;
  if (!ReadFile(u->file, buffer, DWORD(size * count), &done, nullptr)) {
    u->error = GetLastError();
    return CURL_READFUNC_ABORT;
  }
  // Zero at the end of the file tells libcurl that the data is complete.
  return done;
}

}  // namespace

HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD, LPCSTR, LPCSTR, DWORD) {
  StartCurl();
  auto s = std::make_shared<Session>();
  s->agent = agent ? agent : "";
  return Register(std::move(s));
}

HINTERNET WINAPI InternetConnectA(HINTERNET session, LPCSTR server, INTERNET_PORT port, LPCSTR user,
                                  LPCSTR password, DWORD service, DWORD flags, DWORD_PTR) {
  if (!Lookup<Session>(session)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (service != INTERNET_SERVICE_FTP) {
    SetLastError(ERROR_INTERNET_PROTOCOL_NOT_FOUND);
    return nullptr;
  }
  if (!server || !*server) {
    SetLastError(ERROR_INTERNET_NAME_NOT_RESOLVED);
    return nullptr;
  }
  if (port == INTERNET_INVALID_PORT_NUMBER) port = INTERNET_DEFAULT_FTP_PORT;
  t_lastResponse.clear();
  auto c = std::make_shared<FtpConnection>();
  std::string host = server;
  in_addr a{};
  // Only a dotted IPv4 address goes through the address map; a host name is left to libcurl to
  // resolve. RouteAddress gets the address in host byte order, hence ntohl.
  if (inet_pton(AF_INET, server, &a) == 1) {
    uint32_t address = ntohl(a.s_addr);
    w32::AddressRoute route = w32::RouteAddress(address, port);
    if (address == 0 || route.kind == w32::AddressRoute::kRefused) {
      SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
      return nullptr;
    }
    if (route.kind == w32::AddressRoute::kLoopback) {
      // libcurl's form is host:port:connect-host:connect-port. The URL keeps the address the
      // caller gave, while the socket goes to the loopback port.
      std::string to = host + ":" + std::to_string(port) + ":127.0.0.1:" + std::to_string(route.loopbackPort);
      c->connectTo = curl_slist_append(nullptr, to.c_str());
    }
  }
  c->curl = curl_easy_init();
  if (!c->curl) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  c->base = "ftp://" + host + ":" + std::to_string(port);
  CURL* h = c->curl;
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(kTimeoutSeconds));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(kTimeoutSeconds));
  curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, long(kTimeoutSeconds) * 1000);
  // Less than one byte a second for 60 seconds ends a stalled transfer, while a slow one that
  // keeps moving may last as long as it needs.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(kTimeoutSeconds));
  curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  // Setting FTPPORT selects active mode, and "-" means this machine's default address. Without it
  // libcurl works passively.
  if (!(flags & INTERNET_FLAG_PASSIVE)) curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
  if (user && *user) {
    curl_easy_setopt(h, CURLOPT_USERNAME, user);
    curl_easy_setopt(h, CURLOPT_PASSWORD, password ? password : "");
  }
  if (c->connectTo) curl_easy_setopt(h, CURLOPT_CONNECT_TO, c->connectTo);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnReplyLine);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, c.get());
  // Log in: a request for the root folder without a transfer.
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  CURLcode rc = Perform(*c, c->base + "/");
  // c is still the only owner here, so returning frees the libcurl handle and the list; the caller
  // gets nothing to close.
  if (rc != CURLE_OK) {
    Fail(*c, rc);
    return nullptr;
  }
  return Register(std::move(c));
}

BOOL WINAPI InternetCloseHandle(HINTERNET handle) {
  std::shared_ptr<InternetObject> object;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_handles.find(handle);
    if (it == g_handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Moved out so that the object is not destroyed under g_mutex: ending a connection can mean
    // network traffic, which would hold up calls on other handles.
    object = std::move(it->second);
    g_handles.erase(it);
  }
  // The handle is already out of the table, so new calls fail. This waits for a call that holds
  // the connection; the last owner to let go destroys it.
  if (auto c = std::dynamic_pointer_cast<FtpConnection>(object)) std::lock_guard<std::mutex> wait(c->mutex);
  return TRUE;
}

BOOL WINAPI InternetGetLastResponseInfoA(LPDWORD error, LPSTR buffer, LPDWORD length) {
  if (!length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (error) *error = 0;
  DWORD n = DWORD(t_lastResponse.size());
  // The length counts the terminator on the way in and leaves it out on success: a text of 10
  // characters needs 11 and returns 10.
  if (!buffer || *length <= n) {
    *length = n + 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, t_lastResponse.c_str(), n + 1);
  *length = n;
  return TRUE;
}

BOOL WINAPI FtpSetCurrentDirectoryA(HINTERNET connection, LPCSTR folder) {
  auto c = Lookup<FtpConnection>(connection);
  if (!c || !folder) {
    SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(c->mutex);
  std::string target = Resolve(c->folder, folder);
  curl_easy_setopt(c->curl, CURLOPT_NOBODY, 1L);
  CURLcode rc = Perform(*c, Url(*c, target));
  if (rc != CURLE_OK) {
    Fail(*c, rc);
    return FALSE;
  }
  c->folder = target;
  return TRUE;
}

BOOL WINAPI FtpGetCurrentDirectoryA(HINTERNET connection, LPSTR folder, LPDWORD length) {
  auto c = Lookup<FtpConnection>(connection);
  if (!c || !length) {
    SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(c->mutex);
  DWORD n = DWORD(c->folder.size());
  if (!folder || *length <= n) {
    *length = n + 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(folder, c->folder.c_str(), n + 1);
  *length = n;
  return TRUE;
}

BOOL WINAPI FtpPutFileA(HINTERNET connection, LPCSTR localFile, LPCSTR remoteFile, DWORD flags, DWORD_PTR) {
  auto c = Lookup<FtpConnection>(connection);
  if (!c || !localFile || !remoteFile || !*remoteFile) {
    SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HANDLE file = CreateFileA(localFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;  // the file's error stays the last error
  Upload upload{file};
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  std::lock_guard<std::mutex> lock(c->mutex);
  std::string name = remoteFile;
  for (char& ch : name)
    if (ch == '\\') ch = '/';
  std::string folder = c->folder;
  // For "sub\x.bin" in "/a" this gives folder "/a/sub" and name "x.bin"; the connection's own
  // folder stays as it was. The slash is kept for Resolve because "/x.bin" must give "/", while an
  // empty text would mean the current folder.
  if (size_t slash = name.rfind('/'); slash != std::string::npos) {
    folder = Resolve(folder, name.substr(0, slash + 1).c_str());
    name.erase(0, slash + 1);
  }
  curl_easy_setopt(c->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t((uint64_t(high) << 32) | low));
  curl_easy_setopt(c->curl, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c->curl, CURLOPT_READDATA, &upload);
  // TYPE A or TYPE I, with the bytes as they are in both, as a Windows machine sends them:
  // libcurl's own ASCII mode would turn line ends into CR LF, so the type goes as a command
  // of ours just before the transfer, after libcurl's binary TYPE.
  curl_slist* type = curl_slist_append(nullptr, (flags & 3) == FTP_TRANSFER_TYPE_ASCII ? "TYPE A" : "TYPE I");
  curl_easy_setopt(c->curl, CURLOPT_PREQUOTE, type);
  CURLcode rc = Perform(*c, Url(*c, folder, name));
  // libcurl keeps the pointer, so it is taken back before the list is freed.
  curl_easy_setopt(c->curl, CURLOPT_PREQUOTE, nullptr);
  curl_slist_free_all(type);
  CloseHandle(file);
  // The local read failed, so the file's error is reported and not a WinInet code.
  if (rc == CURLE_ABORTED_BY_CALLBACK || (rc == CURLE_READ_ERROR && upload.error)) {
    SetLastError(upload.error ? upload.error : ERROR_READ_FAULT);
    return FALSE;
  }
  if (rc != CURLE_OK) {
    Fail(*c, rc);
    return FALSE;
  }
  return TRUE;
}

namespace w32 {

std::string InternetErrorText(DWORD code) {
  static const std::pair<DWORD, const char*> texts[] = {
      {ERROR_INTERNET_OUT_OF_HANDLES, "No more handles could be generated at this time"},
      {ERROR_INTERNET_TIMEOUT, "The operation timed out"},
      {ERROR_INTERNET_EXTENDED_ERROR, "An extended error was returned from the server"},
      {ERROR_INTERNET_INTERNAL_ERROR, "An internal error occurred in the Microsoft Internet extensions"},
      {ERROR_INTERNET_INVALID_URL, "The URL is invalid"},
      {ERROR_INTERNET_NAME_NOT_RESOLVED, "The server name or address could not be resolved"},
      {ERROR_INTERNET_PROTOCOL_NOT_FOUND, "A protocol with the required capabilities was not found"},
      {ERROR_INTERNET_LOGIN_FAILURE, "The login request was denied"},
      {ERROR_INTERNET_OPERATION_CANCELLED, "The operation was canceled"},
      {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, "The type of handle supplied is incorrect for this operation"},
      {ERROR_INTERNET_CANNOT_CONNECT, "A connection with the server could not be established"},
      {ERROR_INTERNET_CONNECTION_ABORTED, "The connection with the server was terminated abnormally"},
      {ERROR_INTERNET_CONNECTION_RESET, "The connection with the server was reset"},
      {ERROR_FTP_TRANSFER_IN_PROGRESS,
       "The requested operation cannot be made on the FTP session handle because an operation is already in progress"},
      {ERROR_FTP_DROPPED, "The FTP session was terminated"},
  };
  for (auto [c, t] : texts)
    if (c == code) return std::string(t) + "\r\n";
  char buffer[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, buffer, sizeof buffer, nullptr);
  // FormatMessageA returns 0 when it has no text; taking n characters then gives "" and leaves the
  // unset buffer unread.
  return std::string(buffer, n);
}

}  // namespace w32
