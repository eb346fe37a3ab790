// Serial ports over termios.
#include "win32/serial.h"
#include "win32/serial_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <sys/eventfd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "serial_internal.h"
#include "win32/clock.h"
#include "win32/error.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "fd_wait.h"
#include "win32/sync.h"

namespace w32 {

namespace {

// What a COM number stands for when the registry names no device for it; the peer may be null.
struct Mapping {
  std::string device;
  std::shared_ptr<SerialPortPeer> peer;
};

class SerialObject;

// Guards the three tables below. It is released before a port is serviced, because servicing calls
// into the peer, which may come back through NotifySerialPort.
std::mutex g_mutex;
std::map<unsigned, Mapping> g_mappings;
// Keyed by device and inode, so two paths to the same device node count as one device.
std::set<std::pair<dev_t, ino_t>> g_open;  // devices open in this process
// The raw pointer serves for comparing identity; to use the port from outside its own service, the
// weak pointer must first be locked, which fails once the port is being destroyed.
struct Served {
  SerialObject* raw;
  std::weak_ptr<SerialObject> port;
};
std::map<const SerialPortPeer*, Served> g_served;  // open ports by their peer

// The result of a request, written where its caller looks for it, then its event set.
void Complete(OVERLAPPED* ov, DWORD error, DWORD bytes) {
  // The byte count is written before the status. The release store below publishes it, so a thread
  // that sees a final status through Status() also sees the right count.
  ov->InternalHigh = bytes;
  __atomic_store_n(&ov->Internal, ULONG_PTR(error), __ATOMIC_RELEASE);
  if (ov->hEvent) SetEvent(ov->hEvent);
}
ULONG_PTR Status(const OVERLAPPED* ov) { return __atomic_load_n(&ov->Internal, __ATOMIC_ACQUIRE); }

// A request of an overlapped port that has not completed yet.
struct Request {
  enum Kind { kRead, kWrite, kWait } kind;
  OVERLAPPED* ov;
  uint8_t* buffer = nullptr;       // read: where the bytes go
  std::vector<uint8_t> bytes;      // write: what is left to send
  // For a read or write, the bytes asked for and the bytes moved so far; done is also what an
  // aborted request reports.
  DWORD count = 0, done = 0;
  DWORD* events = nullptr;         // wait: where the events go
  // The caller fills this with a duration in milliseconds, and Start turns it into a point in time
  // by adding the current clock.
  int64_t deadline = -1;           // total time-out on the one clock, -1 none
};

// What a pass over the requests leaves to do once the port's lock is released.
struct Effects {
  struct Done {
    OVERLAPPED* ov;
    DWORD error, bytes;
  };
  std::vector<Done> done;
  // Bytes moved in this pass. They are reported to the peer, and a figure other than 0 makes
  // Service look again.
  DWORD written = 0, read = 0;
};

// Lets Service and NotifySerialPort recognise a call that comes back from the peer while this same
// thread is in the middle of a pass.
thread_local const SerialObject* t_servicing = nullptr;  // the port whose requests this thread serves

// The registry's device for a port: a host path, or empty.
std::string RegistryDevice(unsigned number) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\KRT32\\Ports", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  // One byte less than the buffer is offered to the query, so there is room for the terminator set
  // below even if the stored string has none.
  char value[4096] = {};
  DWORD size = sizeof value - 1, type = 0;
  std::string name = "COM" + std::to_string(number);
  LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  value[std::min<DWORD>(size, sizeof value - 1)] = '\0';
  return value;
}

// B0 stands for a rate that is not in the table; SetState refuses it.
speed_t SpeedOf(DWORD baud) {
  static const std::pair<DWORD, speed_t> table[] = {
      {110, B110},     {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
      {9600, B9600},   {19200, B19200}, {38400, B38400},   {57600, B57600},   {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (auto [b, s] : table)
    if (b == baud) return s;
  return B0;
}

// The reverse of SpeedOf; a speed that is not in the table reads as 0.
DWORD BaudOf(speed_t speed) {
  static const std::pair<speed_t, DWORD> table[] = {
      {B110, 110},     {B300, 300},     {B600, 600},       {B1200, 1200},     {B2400, 2400},   {B4800, 4800},
      {B9600, 9600},   {B19200, 19200}, {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
      {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  for (auto [s, b] : table)
    if (s == speed) return b;
  return 0;
}

// One open port. Plain Read and Write work on the descriptor directly and block as the time-outs
// say; overlapped requests are queued by Start and moved on by passes of Service. mutex_ guards
// the settings, ioMutex_ the requests, the buffered input and the flow control. Progress takes
// mutex_ while ioMutex_ is held, so no code may take them in the other order.
class SerialObject final : public IoObject {
 public:
  SerialObject(int fd, DWORD access, DWORD flags, std::pair<dev_t, ino_t> id, std::shared_ptr<SerialPortPeer> peer)
      : fd_(fd),
        access_(access),
        overlapped_((flags & FILE_FLAG_OVERLAPPED) != 0),
        id_(id),
        peer_(std::move(peer)),
        linesPeer_(dynamic_cast<SerialLinesPeer*>(peer_.get())) {
    int lines = 0;
    // A device that refuses this request has no modem lines to drive, and the later modem ioctls
    // are skipped for it.
    modemLines_ = ioctl(fd_, TIOCMGET, &lines) == 0;
  }
  ~SerialObject() override {
    // The service thread uses the descriptor and must be stopped before it is closed.
    Shutdown();
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_open.erase(id_);
      auto it = g_served.find(peer_.get());
      // A later port opened with the same peer may have taken over the entry, which must then
      // stay.
      if (it != g_served.end() && it->second.raw == this) g_served.erase(it);
    }
    flock(fd_, LOCK_UN);
    close(fd_);
  }
  // Closing the handle aborts what is pending and stops the port's service.
  void OnHandleClosed() override { Shutdown(); }

  bool overlapped() const { return overlapped_; }
  const SerialPortPeer* peer() const { return peer_.get(); }
  // Asks the thread that serves this port now for another pass.
  void Again() { again_ = true; }

  // ---- overlapped requests ----

  // Starts a request; TRUE when it completed at once, else FALSE with ERROR_IO_PENDING (or
  // the error it completed with).
  BOOL Start(Request request, DWORD* transferred) {
    OVERLAPPED* ov = request.ov;
    // The event and the status are reset before the request is queued. Once it is in the queue
    // another thread may complete it, and a later reset would wipe out that result.
    if (ov->hEvent) ResetEvent(ov->hEvent);
    ov->InternalHigh = 0;
    __atomic_store_n(&ov->Internal, ULONG_PTR(ERROR_IO_PENDING), __ATOMIC_RELEASE);
    {
      std::lock_guard<std::mutex> lock(ioMutex_);
      if (stopped_) {
        Complete(ov, ERROR_OPERATION_ABORTED, 0);
        return Finished(ov, transferred);
      }
      // From here on the deadline is absolute: 250 ms asked for at clock 1000 becomes 1250. -1
      // stays as it is and means no time-out.
      if (request.deadline >= 0) request.deadline += clock::NowMs();
      requests_.push_back(std::move(request));
    }
    EnsureService();
    // A first pass on the calling thread lets a request finish at once when the bytes, or the room
    // to send, are already there.
    Service();
    return Finished(ov, transferred);
  }

  // Setting a mask ends the waits that are pending: they succeed with an event mask of 0. Events
  // noted under the old mask are forgotten. Reads and writes stay queued.
  BOOL SetMask(DWORD mask) {
    Effects fx;
    {
      std::lock_guard<std::mutex> lock(ioMutex_);
      mask_ = mask;
      history_ = 0;
      for (auto it = requests_.begin(); it != requests_.end();) {
        if (it->kind != Request::kWait) {
          ++it;
          continue;
        }
        if (it->events) *it->events = 0;
        fx.done.push_back({it->ov, ERROR_SUCCESS, 0});
        it = requests_.erase(it);
      }
    }
    Apply(fx);
    return TRUE;
  }
  DWORD Mask() {
    std::lock_guard<std::mutex> lock(ioMutex_);
    return mask_;
  }

  // Serves the pending requests with what the port has now: bytes that came, lines that
  // changed, room to send. Runs on any thread; a thread already serving this port only
  // asks for another pass.
  void Service() {
    if (t_servicing == this) {
      again_ = true;
      return;
    }
    // Serving one port can lead, through its peer, to serving another on the same thread, so the
    // outer port is remembered and put back at the end.
    const SerialObject* outer = t_servicing;
    t_servicing = this;
    // A pass that moved bytes, or during which another was asked for, is followed by a further
    // one, since the device may have answered. The limit of 16 keeps a device that answers each
    // time from holding the thread for good.
    for (int pass = 0; pass < 16; ++pass) {
      again_ = false;
      DWORD status = 0, breaks = 0;
      // The peer is asked for its lines before ioMutex_ is taken, so that it may call back into
      // the port without a deadlock.
      const bool carried = ReadInputs(&status, &breaks);
      Effects fx;
      {
        std::lock_guard<std::mutex> lock(ioMutex_);
        // The order matters. Drain comes first so that an XOFF just received holds back the writes
        // of this same pass, and both Drain and NoteLines record events that Progress then hands
        // to a waiting request.
        Drain(fx);
        NoteLines(status, breaks, carried);
        Progress(fx, status);
      }
      Apply(fx);
      if (!again_ && !fx.written && !fx.read) break;
    }
    t_servicing = outer;
  }

  // The modem outputs (RTS, DTR, break) as the port now has them, to the peer.
  void PushOutputs() {
    if (!linesPeer_) return;
    // The states are copied under the lock and passed on without it, because the peer may call
    // back into this port.
    bool rts, dtr, brk;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rts = lines_ & TIOCM_RTS;
      dtr = lines_ & TIOCM_DTR;
      brk = breakOn_;
    }
    linesPeer_->SetOutputs(rts, dtr, brk);
    // The device may answer a changed output with a changed input line, which this pass picks up.
    if (overlapped_) Service();
  }

  BOOL Break(bool on) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      breakOn_ = on;
      if (modemLines_) ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
    }
    PushOutputs();
    return TRUE;
  }

  // The sizes are remembered for Properties; no buffer is sized by them.
  void SetQueues(DWORD in, DWORD out) {
    std::lock_guard<std::mutex> lock(mutex_);
    inQueue_ = in;
    outQueue_ = out;
  }
  void Properties(COMMPROP* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::memset(p, 0, sizeof *p);
    p->wPacketLength = sizeof *p;
    p->wPacketVersion = 2;
    p->dwServiceMask = SP_SERIALCOMM;
    p->dwMaxBaud = BAUD_115200;
    p->dwProvSubType = PST_RS232;
    p->dwProvCapabilities = PCF_DTRDSR | PCF_RTSCTS | PCF_RLSD | PCF_PARITY_CHECK | PCF_XONXOFF | PCF_SETXCHAR |
                            PCF_TOTALTIMEOUTS | PCF_INTTIMEOUTS;
    p->dwSettableParams = 0x7F;       // parity, baud, data bits, stop bits, handshaking, parity check, RLSD
    p->dwSettableBaud = 0x1007FFFF;   // the standard rates up to 115200 and user-defined
    p->wSettableData = 0x000F;        // 5 to 8 data bits
    p->wSettableStopParity = 0x1F07;  // 1, 1.5, 2 stop bits; none, odd, even, mark, space
    p->dwCurrentTxQueue = outQueue_;
    p->dwCurrentRxQueue = inQueue_;
  }

  // Blocking read. Running out of time is no error: it returns ERROR_SUCCESS with the bytes that
  // came, possibly none. With all time-outs at 0 it waits until count bytes are there, the line
  // hangs up or an error occurs.
  DWORD Read(void* buffer, DWORD count, DWORD* done) override {
    *done = 0;
    if (!(access_ & GENERIC_READ)) return ERROR_ACCESS_DENIED;
    if (count == 0) return ERROR_SUCCESS;
    COMMTIMEOUTS t;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      t = timeouts_;
    }
    auto* p = static_cast<uint8_t*>(buffer);
    auto take = [&]() -> DWORD {  // reads what is there without waiting
      for (;;) {
        ssize_t n = read(fd_, p + *done, count - *done);
        if (n > 0) {
          *done += static_cast<DWORD>(n);
          if (peer_) peer_->Read(static_cast<DWORD>(n));
          if (*done == count) return ERROR_SUCCESS;
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // With VMIN and VTIME at 0 an idle line also reads as 0 bytes, so poll has to tell it from
        // a line whose other end has gone.
        if (n == 0) return HungUp() ? ERROR_GEN_FAILURE : ERROR_SUCCESS;  // raw mode: 0 is "nothing yet"
        if (errno != EAGAIN && errno != EWOULDBLOCK) return ErrorFromErrno(errno);
        return ERROR_SUCCESS;
      }
    };
    // MAXDWORD interval with no totals: what has arrived, at once.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0)
      return take();
    // MAXDWORD interval and multiplier: what has arrived, else the first bytes within the constant.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
        t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD) {
      if (peer_ && clock::IsVirtual()) peer_->AwaitIdle();
      if (DWORD e = take(); e != ERROR_SUCCESS || *done) return e;
      if (WaitFd(fd_, POLLIN, t.ReadTotalTimeoutConstant)) return take();
      return take();
    }
    const bool hasTotal = t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0;
    // Computed in 64 bits, as the product can exceed a DWORD. A multiplier of 10 and a constant of
    // 100 give 300 ms for 20 bytes.
    const uint64_t total = uint64_t(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
    const bool hasInterval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;
    const int64_t start = clock::NowMs();
    int64_t lastByte = 0;
    for (;;) {
      DWORD before = *done;
      if (DWORD e = take(); e != ERROR_SUCCESS || *done == count) return e;
      const int64_t now = clock::NowMs();
      if (*done != before) lastByte = now;
      int64_t wait = -1;  // no limit
      if (hasTotal) wait = std::max<int64_t>(0, static_cast<int64_t>(std::min<uint64_t>(total, 0x7FFFFFFF)) - (now - start));
      if (hasInterval && *done) {
        // The interval runs from the last byte and does not apply before the first has come. With
        // an interval of 50 and the last byte 20 ms ago, 30 ms are left; the shorter of this and
        // the remaining total is waited.
        int64_t w = std::max<int64_t>(0, lastByte + t.ReadIntervalTimeout - now);
        wait = wait < 0 ? w : std::min(wait, w);
      }
      if (peer_ && clock::IsVirtual()) {
        peer_->AwaitIdle();
        DWORD got = *done;
        if (DWORD e = take(); e != ERROR_SUCCESS || *done == count) return e;
        if (*done != got) continue;  // the device answered: the interval starts again
      }
      if (wait == 0) return take();
      // After a time-out one last look collects bytes that came in the meantime. After a wake-up
      // the loop goes round and works out both time-outs afresh.
      if (!WaitFd(fd_, POLLIN, wait < 0 ? INFINITE : static_cast<DWORD>(wait))) return take();
    }
  }

  // Blocking write. When the total time-out runs out it returns ERROR_SUCCESS with the smaller
  // count in done, so a caller must compare the count to notice a partial write.
  DWORD Write(const void* buffer, DWORD count, DWORD* done) override {
    *done = 0;
    if (!(access_ & GENERIC_WRITE)) return ERROR_ACCESS_DENIED;
    COMMTIMEOUTS t;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      t = timeouts_;
    }
    const bool hasTotal = t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0;
    const uint64_t total = uint64_t(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
    const int64_t start = clock::NowMs();
    auto* p = static_cast<const uint8_t*>(buffer);
    DWORD err = ERROR_SUCCESS;
    while (*done < count) {
      ssize_t n = write(fd_, p + *done, count - *done);
      if (n > 0) {
        *done += static_cast<DWORD>(n);
        if (peer_) peer_->Written(static_cast<DWORD>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        err = ErrorFromErrno(errno);
        break;
      }
      if (peer_ && clock::IsVirtual()) {  // a simulated device takes what it can first
        peer_->AwaitIdle();
        pollfd ready = {fd_, POLLOUT, 0};
        if (poll(&ready, 1, 0) > 0) continue;
      }
      int64_t wait = -1;
      if (hasTotal) {
        // What is left of the total, capped at 0x7FFFFFFF ms so that it fits a signed wait.
        wait = static_cast<int64_t>(std::min<uint64_t>(total, 0x7FFFFFFF)) - (clock::NowMs() - start);
        if (wait <= 0) break;
      }
      if (!WaitFd(fd_, POLLOUT, wait < 0 ? INFINITE : static_cast<DWORD>(wait)) && hasTotal &&
          clock::NowMs() - start >= static_cast<int64_t>(std::min<uint64_t>(total, 0x7FFFFFFF)))
        break;
    }
    return err;
  }

  DWORD Flush() override { return tcdrain(fd_) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno); }

  BOOL GetState(DCB* dcb) {
    termios tio;
    if (tcgetattr(fd_, &tio) != 0) return Fail(errno == ENOTTY ? ERROR_INVALID_FUNCTION : ErrorFromErrno(errno));
    std::lock_guard<std::mutex> lock(mutex_);
    // The caller's length is saved because the next assignment overwrites the whole structure.
    // Starting from the last DCB set keeps the fields that termios has no place for; those it does
    // hold are then read from the device.
    DWORD length = dcb->DCBlength;
    *dcb = dcb_;
    dcb->DCBlength = length ? length : sizeof(DCB);
    dcb->fBinary = 1;
    dcb->BaudRate = BaudOf(cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
      case CS5: dcb->ByteSize = 5; break;
      case CS6: dcb->ByteSize = 6; break;
      case CS7: dcb->ByteSize = 7; break;
      default: dcb->ByteSize = 8; break;
    }
    // CMSPAR turns the odd and even bits into constant parity: with PARODD the parity bit is mark,
    // without it space.
    if (!(tio.c_cflag & PARENB)) dcb->Parity = NOPARITY;
    else if (tio.c_cflag & CMSPAR) dcb->Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else dcb->Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    dcb->fParity = (tio.c_iflag & INPCK) ? 1 : 0;
    dcb->StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb->fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? 1 : 0;
    dcb->fOutX = (tio.c_iflag & IXON) ? 1 : 0;
    dcb->fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
    dcb->fTXContinueOnXoff = (tio.c_iflag & IXANY) ? 1 : 0;
    // The device did not keep the framing, so what termios reports for it is replaced by what was
    // last set.
    if (framingInHandle_) {
      dcb->ByteSize = dcb_.ByteSize;
      dcb->Parity = dcb_.Parity;
      dcb->StopBits = dcb_.StopBits;
    }
    dcb->XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return TRUE;
  }

  BOOL SetState(const DCB* dcb) {
    termios tio;
    if (tcgetattr(fd_, &tio) != 0) return Fail(errno == ENOTTY ? ERROR_INVALID_FUNCTION : ErrorFromErrno(errno));
    speed_t speed = SpeedOf(dcb->BaudRate);
    // All checks come before the first change, so a refused DCB leaves the port as it was. The
    // byte size must also be 5 to 8 for the table lookup below to stay in range.
    if (speed == B0 || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
        dcb->StopBits > TWOSTOPBITS)
      return Fail(ERROR_INVALID_PARAMETER);
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL makes the port ignore the carrier line, and CREAD lets it receive.
    tio.c_cflag |= CREAD | CLOCAL;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[dcb->ByteSize - 5];
    switch (dcb->Parity) {
      case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
      case EVENPARITY: tio.c_cflag |= PARENB; break;
      case MARKPARITY: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
      case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    // termios knows one or two stop bits, so 1.5 is set as two.
    if (dcb->StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
    if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (dcb->fParity) tio.c_iflag |= INPCK;
    if (!overlapped_) {  // an overlapped port keeps its flow control itself
      if (dcb->fOutX) tio.c_iflag |= IXON;
      if (dcb->fInX) tio.c_iflag |= IXOFF;
      if (dcb->fTXContinueOnXoff) tio.c_iflag |= IXANY;
    }
    if (dcb->XonChar) tio.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar);
    if (dcb->XoffChar) tio.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar);
    // A read then returns at once with what is there; Read and its time-outs are built on this.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) return Fail(ErrorFromErrno(errno));
    termios now;
    const tcflag_t hw = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    // tcsetattr reports success if it could make any of the changes, so the framing is read back
    // and compared.
    const bool kept = tcgetattr(fd_, &now) == 0 && (now.c_cflag & hw) == (tio.c_cflag & hw);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A pseudo-terminal keeps no framing: the handle remembers what was set.
      framingInHandle_ = !kept;
      dcb_ = *dcb;
      dcb_.fBinary = 1;
      // A handshake setting counts as on here: the line is dropped just for the DISABLE values.
      SetLineLocked(TIOCM_DTR, dcb->fDtrControl != DTR_CONTROL_DISABLE);
      SetLineLocked(TIOCM_RTS, dcb->fRtsControl != RTS_CONTROL_DISABLE);
    }
    {
      std::lock_guard<std::mutex> lock(ioMutex_);
      // A second copy of the DCB, because Drain and Progress read the flow control under ioMutex_
      // and not under mutex_.
      flow_ = *dcb;
      // Without XON/XOFF flow Drain no longer looks for an XON, so a hold left over from an
      // earlier XOFF would not be lifted by the device.
      if (!dcb->fOutX) txHeld_ = false;
    }
    PushOutputs();
    return TRUE;
  }

  DWORD Access() const { return access_; }

  void SetTimeouts(const COMMTIMEOUTS& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    timeouts_ = t;
  }
  COMMTIMEOUTS Timeouts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timeouts_;
  }

  BOOL Purge(DWORD flags) {
    if (flags & ~DWORD(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) return Fail(ERROR_INVALID_PARAMETER);
    bool rx = flags & (PURGE_RXABORT | PURGE_RXCLEAR), tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    {
      Effects fx;
      {
        std::lock_guard<std::mutex> lock(ioMutex_);
        for (auto it = requests_.begin(); it != requests_.end();) {
          // The ABORT flags end the pending requests of their direction, which report the bytes
          // moved so far. The CLEAR flags alone leave the requests queued.
          const bool abort = (it->kind == Request::kRead && (flags & PURGE_RXABORT)) ||
                             (it->kind == Request::kWrite && (flags & PURGE_TXABORT));
          if (!abort) {
            ++it;
            continue;
          }
          fx.done.push_back({it->ov, ERROR_OPERATION_ABORTED, it->done});
          it = requests_.erase(it);
        }
        // Bytes that Drain has already taken from the device are out of reach of tcflush and have
        // to be dropped here.
        if (flags & PURGE_RXCLEAR) input_.clear();
      }
      Apply(fx);
    }
    if (rx || tx) {
      int which = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
      int dropped = 0;
      if (rx && peer_ && clock::IsVirtual()) peer_->AwaitIdle();
      // The waiting bytes are counted before the flush, as afterwards nothing is left to count.
      // The peer is told of them as if they had been read.
      if (rx) ioctl(fd_, FIONREAD, &dropped);
      if (tcflush(fd_, which) != 0) return Fail(ErrorFromErrno(errno));
      if (dropped > 0 && peer_) peer_->Read(DWORD(dropped));  // taken from the port unread
    }
    return TRUE;
  }

  BOOL Escape(DWORD function) {
    switch (function) {
      case SETBREAK: return Break(true);
      case CLRBREAK: return Break(false);
      case SETXON:
      case SETXOFF: {
        std::lock_guard<std::mutex> lock(ioMutex_);
        // Progress reads this flag, so it holds back queued writes; the blocking Write does not
        // look at it.
        txHeld_ = function == SETXOFF;  // sends as if XOFF (XON) had come
        break;
      }
      default: {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (function) {
          case SETDTR: SetLineLocked(TIOCM_DTR, true); break;
          case CLRDTR: SetLineLocked(TIOCM_DTR, false); break;
          case SETRTS: SetLineLocked(TIOCM_RTS, true); break;
          case CLRRTS: SetLineLocked(TIOCM_RTS, false); break;
          default: return Fail(ERROR_INVALID_PARAMETER);
        }
      }
    }
    PushOutputs();
    return TRUE;
  }

  // A peer that carries the lines answers in place of the device. Where there are no modem lines
  // at all, the call still succeeds and shows them all off.
  BOOL ModemStatus(DWORD* status) {
    int lines = 0;
    *status = 0;
    DWORD breaks = 0;
    if (linesPeer_) {
      linesPeer_->Inputs(status, &breaks);
      return TRUE;
    }
    if (modemLines_ && ioctl(fd_, TIOCMGET, &lines) == 0) {
      if (lines & TIOCM_CTS) *status |= MS_CTS_ON;
      if (lines & TIOCM_DSR) *status |= MS_DSR_ON;
      if (lines & TIOCM_RI) *status |= MS_RING_ON;
      if (lines & TIOCM_CD) *status |= MS_RLSD_ON;
    }
    return TRUE;
  }

 private:
  // Whether the other end of the line has gone (a pseudo-terminal's master closed).
  bool HungUp() const {
    pollfd p = {fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
  }
  static BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
  }
  // The caller holds mutex_. The state is kept in lines_ even when the device has no modem lines,
  // because PushOutputs reports it to the peer from there.
  void SetLineLocked(int bit, bool on) {
    lines_ = on ? (lines_ | bit) : (lines_ & ~bit);
    if (modemLines_) ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
  }

  // Turns the state of a request into what the Windows call returns. The status is read once, so a
  // completion on another thread in between cannot give a mixed answer.
  BOOL Finished(const OVERLAPPED* ov, DWORD* transferred) {
    const ULONG_PTR status = Status(ov);
    if (status == ERROR_IO_PENDING) return Fail(ERROR_IO_PENDING);
    if (transferred) *transferred = DWORD(ov->InternalHigh);
    if (status != ERROR_SUCCESS) return Fail(DWORD(status));
    return TRUE;
  }

  // The service thread: serves the requests as bytes come or time passes, for a device
  // whose server does not tell the port (NotifySerialPort).
  void EnsureService() {
    std::lock_guard<std::mutex> lock(ioMutex_);
    // The thread starts with the first request and there is one per port; after Shutdown none is
    // started again.
    if (service_.joinable() || stopped_) return;
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    service_ = std::thread([this] {
      for (;;) {
        pollfd p[2] = {{wake_, POLLIN, 0}, {fd_, POLLIN, 0}};
        // Bytes arriving wake the poll at once. Deadlines, line changes and room to send do not,
        // so they are looked at after 10 ms at the latest.
        poll(p, 2, 10);
        if (p[0].revents & POLLIN) return;
        Service();
      }
    });
  }

  void Shutdown() {
    std::thread service;
    Effects fx;
    {
      std::lock_guard<std::mutex> lock(ioMutex_);
      stopped_ = true;
      // The thread is moved out under the lock and joined without it: its passes take ioMutex_ and
      // could not finish otherwise. A second Shutdown finds no thread and no requests, so it does
      // nothing more.
      service.swap(service_);
      for (Request& r : requests_) fx.done.push_back({r.ov, ERROR_OPERATION_ABORTED, r.done});
      requests_.clear();
    }
    if (service.joinable()) {
      uint64_t one = 1;
      (void)!write(wake_, &one, sizeof one);
      // A thread that joined itself would wait for good; this case arises when the shutdown runs
      // on the service thread.
      if (service.get_id() == std::this_thread::get_id()) service.detach();
      else service.join();
      close(wake_);
      wake_ = -1;
    }
    Apply(fx);
  }

  bool ReadInputs(DWORD* status, DWORD* breaks) {
    *status = 0;
    *breaks = 0;
    // The result tells whether the break count is real: the plain modem status has none, and
    // NoteLines then leaves breaks out.
    if (linesPeer_) {
      linesPeer_->Inputs(status, breaks);
      return true;
    }
    ModemStatus(status);
    return false;
  }

  // Takes what came from the device into the port's input, XON and XOFF kept out of it
  // while XON/XOFF flow is on.
  void Drain(Effects& fx) {
    uint8_t chunk[512];
    for (;;) {
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // XON and XOFF are counted too, because the peer is told how many bytes left the line and
      // not how many the program sees.
      fx.read += DWORD(n);
      for (ssize_t i = 0; i < n; ++i) {
        const char c = char(chunk[i]);
        if (flow_.fOutX && c == flow_.XoffChar) {
          txHeld_ = true;
        } else if (flow_.fOutX && c == flow_.XonChar) {
          txHeld_ = false;
        } else {
          input_.push_back(chunk[i]);
          // A character is recorded as an event just when the mask asks for it; setting the mask
          // later does not bring it back.
          history_ |= mask_ & EV_RXCHAR;
        }
      }
    }
  }

  // Line changes and breaks since the last look become the events of the mask.
  void NoteLines(DWORD status, DWORD breaks, bool carried) {
    // The first look sets the starting point. Without it, lines that were on from the beginning
    // would be reported as changes.
    if (!linesSeen_) {
      linesSeen_ = true;
      lastStatus_ = status;
      lastBreaks_ = breaks;
      return;
    }
    // XOR leaves the lines that differ. From CTS on (0x10) to CTS and DSR on (0x30) it gives 0x20,
    // so EV_DSR is noted and EV_CTS is not.
    const DWORD changed = status ^ lastStatus_;
    DWORD events = 0;
    if (changed & MS_CTS_ON) events |= EV_CTS;
    if (changed & MS_DSR_ON) events |= EV_DSR;
    if (changed & MS_RLSD_ON) events |= EV_RLSD;
    if (changed & MS_RING_ON) events |= EV_RING;
    if (carried && breaks != lastBreaks_) events |= EV_BREAK;
    lastStatus_ = status;
    lastBreaks_ = breaks;
    history_ |= events & mask_;
  }

  // Moves the pending requests on: the oldest read takes the input, the oldest write sends
  // unless flow control holds it, an event wait completes with the events that came.
  void Progress(Effects& fx, DWORD status) {
    const int64_t now = clock::NowMs();
    COMMTIMEOUTS t;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      t = timeouts_;
    }
    // One read and one write are served per pass, the oldest of each, so that bytes are not handed
    // out or sent out of order.
    bool readServed = false, writeServed = false;
    for (auto it = requests_.begin(); it != requests_.end();) {
      Request& r = *it;
      bool complete = false;
      if (r.kind == Request::kRead && !readServed) {
        readServed = true;
        while (r.done < r.count && !input_.empty()) {
          r.buffer[r.done++] = input_.front();
          input_.pop_front();
        }
        const bool returnAtOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                                  t.ReadTotalTimeoutConstant == 0;
        const bool interval = t.ReadIntervalTimeout != 0 || t.ReadTotalTimeoutMultiplier == MAXDWORD;
        // With an interval time-out a read ends as soon as it has some bytes, without timing the
        // gap. If 10 bytes are asked for and 3 have come, it completes with 3; without an interval
        // it stays pending until all 10 are there or the deadline passes.
        complete = r.done == r.count || returnAtOnce || (interval && r.done > 0) ||
                   (r.deadline >= 0 && now >= r.deadline);
      } else if (r.kind == Request::kWrite && !writeServed) {
        writeServed = true;
        // Under CTS flow control the line state from the start of this pass decides, and a held
        // write stays queued until its deadline, if it has one.
        const bool held = txHeld_ || (flow_.fOutxCtsFlow && !(status & MS_CTS_ON));
        while (!held && r.done < r.count) {
          ssize_t n = write(fd_, r.bytes.data() + r.done, r.count - r.done);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          r.done += DWORD(n);
          fx.written += DWORD(n);
        }
        complete = r.done == r.count || (r.deadline >= 0 && now >= r.deadline);
      } else if (r.kind == Request::kWait && history_) {
        // Events that came before the wait was started are delivered as well, and handing them
        // over clears them, so the next wait needs new ones.
        if (r.events) *r.events = history_;
        history_ = 0;
        complete = true;
      }
      if (!complete) {
        ++it;
        continue;
      }
      // The result is noted before the erase, which ends the life of the request that r refers to.
      // A time-out completes with success and the bytes moved so far.
      fx.done.push_back({r.ov, ERROR_SUCCESS, r.kind == Request::kWait ? 0 : r.done});
      it = requests_.erase(it);
    }
  }

  // Completes the requests and tells the peer of the traffic, with no lock of the port held.
  void Apply(const Effects& fx) {
    if (peer_ && fx.read) peer_->Read(fx.read);
    if (peer_ && fx.written) peer_->Written(fx.written);
    for (const Effects::Done& d : fx.done) Complete(d.ov, d.error, d.bytes);
  }

  int fd_;
  DWORD access_;
  const bool overlapped_;
  std::pair<dev_t, ino_t> id_;
  std::shared_ptr<SerialPortPeer> peer_;
  SerialLinesPeer* const linesPeer_;  // the peer, when it carries the modem lines
  bool modemLines_ = false;
  // Set when the device did not keep the framing of the last SetState; GetState then answers from
  // dcb_.
  bool framingInHandle_ = false;
  std::mutex mutex_;
  DCB dcb_ = {};
  COMMTIMEOUTS timeouts_ = {};
  // The outputs as last set, in TIOCM bits.
  int lines_ = 0;
  bool breakOn_ = false;
  DWORD inQueue_ = 4096, outQueue_ = 4096;
  // Overlapped requests and what serves them.
  std::mutex ioMutex_;
  // In the order they were started, which is the order in which reads and writes are served.
  std::deque<Request> requests_;
  // Bytes taken from the device that no read request has received yet.
  std::deque<uint8_t> input_;
  DCB flow_ = {};
  bool txHeld_ = false;  // XOFF came
  // The events asked for, and those of them that have come since the last wait or SetMask.
  DWORD mask_ = 0, history_ = 0;
  bool linesSeen_ = false;
  DWORD lastStatus_ = 0, lastBreaks_ = 0;
  bool stopped_ = false;
  std::atomic<bool> again_{false};
  std::thread service_;
  // An eventfd that exists while the service thread does; writing to it ends the thread.
  int wake_ = -1;
};

// The shared pointer keeps the port alive for the length of the call, even if another thread
// closes the handle meanwhile.
std::shared_ptr<SerialObject> LookupSerial(HANDLE h) {
  auto s = LookupHandle<SerialObject>(h);
  if (!s) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

}  // namespace

void RegisterSerialPort(unsigned number, const std::string& hostDevice, std::shared_ptr<SerialPortPeer> peer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An empty device removes the mapping. A port that is already open holds its own reference to
  // the peer and is not affected.
  if (hostDevice.empty()) g_mappings.erase(number);
  else g_mappings[number] = Mapping{hostDevice, std::move(peer)};
}

// Gives 1 to 255, or 0 for a name that is no port. "COM3", "com3:" and "\\.\COM10" give 3, 3 and
// 10; "COM0", "COM01" and "COM256" give 0.
unsigned SerialPortNumber(const char* name) {
  if (!name) return 0;
  if (std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
  if (strncasecmp(name, "COM", 3) != 0) return 0;
  const char* digits = name + 3;
  size_t n = std::strlen(digits);
  if (n > 0 && digits[n - 1] == ':') --n;
  if (n == 0 || n > 3 || digits[0] == '0') return 0;
  unsigned v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
    v = v * 10 + unsigned(digits[i] - '0');
  }
  return v <= 255 ? v : 0;
}

HANDLE OpenSerialPort(unsigned number, DWORD access) { return OpenSerialPort(number, access, 0); }

HANDLE OpenSerialPort(unsigned number, DWORD access, DWORD flags) {
  std::string device = RegistryDevice(number);
  std::shared_ptr<SerialPortPeer> peer;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_mappings.find(number);
    // A device named in the registry goes before a registered mapping, and the port is then opened
    // without the mapping's peer.
    if (device.empty() && it != g_mappings.end()) {
      device = it->second.device;
      peer = it->second.peer;
    }
  }
  // Windows counts ports from 1 and Linux from 0, so COM1 is /dev/ttyS0. The number must therefore
  // be at least 1.
  if (device.empty()) device = "/dev/ttyS" + std::to_string(number - 1);
  return OpenSerialDevice(device, std::move(peer), access, flags);
}

HANDLE OpenSerialDevice(const std::string& device, std::shared_ptr<SerialPortPeer> peer, DWORD access, DWORD flags) {
  // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK keeps the open from
  // waiting for a carrier, and later reads and writes from blocking outside WaitFd.
  int oflags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) oflags |= O_RDWR;
  else if (access & GENERIC_WRITE) oflags |= O_WRONLY;
  else oflags |= O_RDONLY;
  int fd = open(device.c_str(), oflags);
  if (fd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  fstat(fd, &st);
  std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The table refuses a second open in this process, and the file lock one in another process
    // that locks the same way. The check and the insert share one hold of the mutex, so two
    // threads cannot both succeed.
    if (g_open.count(id) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    g_open.insert(id);
  }
  auto port = std::make_shared<SerialObject>(fd, access, flags, id, std::move(peer));
  if (port->peer()) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_served[port->peer()] = Served{port.get(), port};
  }
  return NewHandle(std::move(port));
}

void NotifySerialPort(const SerialPortPeer* peer) {
  // Declared outside the locked block on purpose: if this turns out to be the last reference, the
  // port's destructor runs here, and it takes g_mutex itself.
  std::shared_ptr<SerialObject> port;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_served.find(peer);
    if (it == g_served.end()) return;
    if (it->second.raw == t_servicing) {  // this thread serves it now: one more pass
      it->second.raw->Again();
      return;
    }
    port = it->second.port.lock();
  }
  // A port without overlapped requests reads the device in its own blocking calls and needs no
  // pass.
  if (port && port->overlapped()) port->Service();
}

bool SerialOverlappedIo(HANDLE h, bool write, void* buffer, DWORD count, DWORD* transferred, OVERLAPPED* ov,
                        BOOL* result) {
  auto s = LookupHandle<SerialObject>(h);
  // False tells the caller that the request is not for this function: no serial port, one opened
  // without the overlapped flag, or no OVERLAPPED. With true, the outcome is in result and the
  // last error.
  if (!s || !s->overlapped() || !ov) return false;
  if (transferred) *transferred = 0;
  if (!(s->Access() & (write ? GENERIC_WRITE : GENERIC_READ))) {
    SetLastError(ERROR_ACCESS_DENIED);
    *result = FALSE;
    return true;
  }
  Request r{write ? Request::kWrite : Request::kRead, ov};
  r.count = count;
  COMMTIMEOUTS t = s->Timeouts();
  if (write) {
    // The bytes to send are copied, so the caller's buffer is not needed after the call. A read
    // keeps the caller's pointer, and that buffer must stay valid until the request completes.
    r.bytes.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + count);
    if (t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant)
      r.deadline = int64_t(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
  } else {
    r.buffer = static_cast<uint8_t*>(buffer);
    // A multiplier of 2 and a constant of 50 give 250 ms for 100 bytes. A multiplier of MAXDWORD
    // is a marker and not a factor, so the constant alone is the limit then.
    if ((t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant) && t.ReadTotalTimeoutMultiplier != MAXDWORD)
      r.deadline = int64_t(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
    else if (t.ReadTotalTimeoutMultiplier == MAXDWORD && t.ReadTotalTimeoutConstant != MAXDWORD)
      r.deadline = t.ReadTotalTimeoutConstant;
  }
  *result = s->Start(std::move(r), transferred);
  return true;
}

// False means that the handle is no serial port. An unknown code on a port returns true with
// ERROR_INVALID_FUNCTION, so the request still counts as handled.
bool SerialDeviceControl(HANDLE h, DWORD code, DWORD* error) {
  auto s = LookupHandle<SerialObject>(h);
  if (!s) return false;
  switch (code) {
    case IOCTL_SERIAL_SET_RTS: s->Escape(SETRTS); *error = ERROR_SUCCESS; break;
    case IOCTL_SERIAL_CLR_RTS: s->Escape(CLRRTS); *error = ERROR_SUCCESS; break;
    default: *error = ERROR_INVALID_FUNCTION; break;
  }
  return true;
}

}  // namespace w32

using namespace w32;

BOOL WINAPI GetCommState(HANDLE h, LPDCB dcb) {
  auto s = LookupSerial(h);
  if (!s) return FALSE;
  if (!dcb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return s->GetState(dcb);
}

BOOL WINAPI SetCommState(HANDLE h, LPDCB dcb) {
  auto s = LookupSerial(h);
  if (!s) return FALSE;
  if (!dcb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return s->SetState(dcb);
}

BOOL WINAPI GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
  auto s = LookupSerial(h);
  if (!s || !timeouts) return FALSE;
  *timeouts = s->Timeouts();
  return TRUE;
}

BOOL WINAPI SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
  auto s = LookupSerial(h);
  if (!s || !timeouts) return FALSE;
  s->SetTimeouts(*timeouts);
  return TRUE;
}

BOOL WINAPI PurgeComm(HANDLE h, DWORD flags) {
  auto s = LookupSerial(h);
  return s ? s->Purge(flags) : FALSE;
}

BOOL WINAPI EscapeCommFunction(HANDLE h, DWORD function) {
  auto s = LookupSerial(h);
  return s ? s->Escape(function) : FALSE;
}

BOOL WINAPI GetCommModemStatus(HANDLE h, LPDWORD status) {
  auto s = LookupSerial(h);
  if (!s || !status) return FALSE;
  return s->ModemStatus(status);
}

BOOL WINAPI SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue) {
  auto s = LookupSerial(h);
  if (!s) return FALSE;
  s->SetQueues(inQueue, outQueue);
  return TRUE;
}

BOOL WINAPI GetCommProperties(HANDLE h, LPCOMMPROP properties) {
  auto s = LookupSerial(h);
  if (!s || !properties) return FALSE;
  s->Properties(properties);
  return TRUE;
}

BOOL WINAPI SetCommMask(HANDLE h, DWORD mask) {
  auto s = LookupSerial(h);
  return s ? s->SetMask(mask) : FALSE;
}

BOOL WINAPI GetCommMask(HANDLE h, LPDWORD mask) {
  auto s = LookupSerial(h);
  if (!s || !mask) return FALSE;
  *mask = s->Mask();
  return TRUE;
}

// On a port opened without FILE_FLAG_OVERLAPPED the wait runs on an event of its own.
BOOL WINAPI WaitCommEvent(HANDLE h, LPDWORD mask, LPOVERLAPPED overlapped) {
  auto s = LookupSerial(h);
  if (!s) return FALSE;
  if (overlapped && s->overlapped()) {
    Request r{Request::kWait, overlapped};
    r.events = mask;
    return s->Start(std::move(r), nullptr);
  }
  OVERLAPPED own = {};
  own.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Request r{Request::kWait, &own};
  r.events = mask;
  BOOL done = s->Start(std::move(r), nullptr);
  // The request points at own, which lives on this stack frame, so the call must not return before
  // it has completed. An event of the mask, a new SetCommMask or the closing of the port ends the
  // wait.
  if (!done && GetLastError() == ERROR_IO_PENDING) done = GetOverlappedResult(h, &own, nullptr, TRUE);
  CloseHandle(own.hEvent);
  return done;
}

BOOL WINAPI SetCommBreak(HANDLE h) {
  auto s = LookupSerial(h);
  return s ? s->Break(true) : FALSE;
}

BOOL WINAPI ClearCommBreak(HANDLE h) {
  auto s = LookupSerial(h);
  return s ? s->Break(false) : FALSE;
}

// The handle is not looked at: the whole state of a request is in its OVERLAPPED, so this works
// even after the port has been closed.
BOOL WINAPI GetOverlappedResult(HANDLE, LPOVERLAPPED ov, LPDWORD transferred, BOOL wait) {
  if (!ov) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The status decides and not the event, so a wake-up with the request still pending leads to
  // another wait. Without an event the status is checked about once a millisecond.
  while (Status(ov) == ERROR_IO_PENDING) {
    if (!wait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    if (ov->hEvent) {
      WaitForSingleObject(ov->hEvent, INFINITE);
    } else {
      BlockedScope blocked;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The count is handed over before the error is checked, so the caller of an aborted request
  // still learns how many bytes were moved.
  if (transferred) *transferred = DWORD(ov->InternalHigh);
  const DWORD error = DWORD(Status(ov));
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
