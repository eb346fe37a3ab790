// The serial module tests' shared parts (see serial_passes.h).
#include "serial_passes.h"

#include <algorithm>

#include "orbw32.h"
#include "win32/sync.h"

namespace ser {
namespace {

// Builds channel records, opens channels from them and sends blocks through, checking what comes
// back. RunLoopTest fills one record, then for each channel sets the relays, renumbers the record,
// opens it, runs the passes with one handle as sender and receiver, and closes it. Driver failures
// and failed checks are reported through the shared procedure state, and a receive timeout ends
// the passes of that channel.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

void Put16(ChannelRecord& r, size_t at, WORD v) {
  // Low byte first, and byte by byte so that odd offsets need no alignment: 0x0802 is stored as 02
  // 08.
  r[at] = static_cast<BYTE>(v & 0xFF);
  r[at + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(ChannelRecord& r, size_t at, DWORD v) {
  for (size_t i = 0; i < 4; ++i) r[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A driver failure of the transfer: reported; the running result 6 unless the test keeps it.
void TransferFailure(chk::ProcedureState& s, DWORD code, const char* format, const TransferParams& t) {
  if (!t.keepResult) {
    s.ReportDriverError(code, format);
    return;
  }
  s.Print(format, chk::DriverErrorText(code).c_str());
  s.ClearError();
}

DWORD Read(chk::ProcedureState& s, DWORD receiver, BYTE* at, DWORD want, const TransferParams& t) {
  DWORD length = want;
  DWORD code = orb_read_channel_block(receiver, &length, at);
  if (Failed(code)) {
    TransferFailure(s, code, "orb_read_channel_block(hCHcom...): %s\n", t);
    // A failed read counts as no bytes, so the caller's retry loop simply tries again.
    return 0;
  }
  return std::min(length, want);
}

}  // namespace

void FillRecord(ChannelRecord& r, const RecordColumn& c) {
  Put16(r, 0, 0x0802);
  Put16(r, 2, c.interface);
  Put32(r, 8, 1);
  Put16(r, 12, 4);
  Put16(r, 14, 4);
  Put16(r, 16, c.field16);
  Put32(r, 18, c.baud);
  Put16(r, 22, 8);
  Put16(r, 24, 1);
  Put16(r, 26, 1);
  Put32(r, 28, c.field28);
  Put32(r, 32, c.field32);
  r[36] = c.xon;
  r[37] = c.xoff;
  r[38] = c.field38;
  // The four-byte fields from here on lie at odd offsets; the last starts at 51 and ends exactly
  // at the record's 55 bytes.
  Put32(r, 39, c.field39);
  Put32(r, 43, c.field43);
  Put32(r, 47, 0);
  Put32(r, 51, 0);
}

void SetRecordChannel(ChannelRecord& r, int channel) {
  Put16(r, 4, static_cast<WORD>(channel));
  Put16(r, 6, static_cast<WORD>(channel));
}

DWORD OpenRecord(const chk::ProcedureState& s, const ChannelRecord& r, DWORD* handle) {
  DWORD code = orb_open_channel(s.moduleDevice, kRecordSize, r.data(), nullptr, nullptr, handle);
  // A failed open leaves 0 in the handle, not a stale value; reporting the code is up to the
  // caller.
  if (Failed(code)) *handle = 0;
  return code;
}

void Control(chk::ProcedureState& s, DWORD handle, DWORD code, int ch, bool counted) {
  DWORD r = orb_channel_control(handle, code, 0, nullptr);
  if (!Failed(r)) return;
  s.Print("orb_channel_control(hCHcom...[%d]): %s\n", ch, chk::DriverErrorText(r).c_str());
  s.ClearError();
  if (!counted) return;
  s.RunningResult = chk::kResultDriverCall;
  ++s.ErrorCount;
}

void ControlAt(chk::ProcedureState& s, DWORD handle, DWORD code, int ch, int line, bool counted) {
  DWORD r = orb_channel_control(handle, code, 0, nullptr);
  if (!Failed(r)) return;
  s.Print("orb_channel_control(hCHcom...[%d] (l:%d)): %s\n", ch, line, chk::DriverErrorText(r).c_str());
  s.ClearError();
  if (!counted) return;
  s.RunningResult = chk::kResultDriverCall;
  ++s.ErrorCount;
}

void RunTransferPasses(chk::ProcedureState& s, DWORD sender, DWORD receiver, BYTE first, const TransferParams& t,
                       int from, int to, bool eachPass) {
  constexpr DWORD kBlock = 10;
  BYTE tx[kBlock], rx[kBlock];
  std::fill(std::begin(tx), std::end(tx), first);
  const char a = static_cast<char>('A' + from), b = static_cast<char>('A' + to);
  for (int k = 0; k < 50; ++k) {
    s.CheckAbortRequest();
    if (eachPass) {
      Control(s, receiver, kPurgeReceive, to, true);
      Control(s, sender, kPurgeTransmit, from, true);
    }
    DWORD written = kBlock;
    if (DWORD code = orb_write_channel_block(sender, &written, tx); Failed(code))
      TransferFailure(s, code, "orb_write_channel_block(hCHcom...): %s\n", t);
    // With collect set, the pass waits for as many bytes as the driver accepted, at most a whole
    // block: if it took 6 of 10, 6 are enough.
    written = std::min(written, kBlock);
    Sleep(t.waitMs);
    // Clears out the previous pass, so old bytes cannot pass for newly received ones.
    std::fill(std::begin(rx), std::end(rx), BYTE{0xFF});
    DWORD got = Read(s, receiver, rx, kBlock, t);
    for (int n = 0; n < t.retries && (t.collect ? got < written : got == 0); ++n) {
      Sleep(t.retryMs);
      // Collecting appends behind the bytes already held and asks only for the room left;
      // otherwise each try starts again at the front of rx. With 100 retries of 10 ms, silence
      // lasts about a second before the timeout.
      got = t.collect ? got + Read(s, receiver, rx + got, kBlock - got, t) : Read(s, receiver, rx, kBlock, t);
    }
    if (t.collect ? got < written : got == 0) {
      if (t.pairLetters) s.Fail("receive timeout error on ch. %c->%c\n", a, b);
      else s.Fail("receive timeout error on ch. %c\n", a);
      if (t.clearAfterFailure) s.ClearError();
      // A timeout gives up the remaining passes, while a wrong byte below is reported and the loop
      // goes on.
      return;
    }
    if (rx[0] != tx[0]) {
      const unsigned sent = tx[0], received = rx[0];
      if (t.pairLetters) s.Fail("transmission error on ch. %c->%c (TMT: %xh / RCV: %xh)\n", a, b, sent, received);
      else s.Fail("transmission error on ch. %c (TMT: %xh / RCV: %xh)\n", a, sent, received);
      if (t.clearAfterFailure) s.ClearError();
    }
    const BYTE old = tx[0];
    if (t.allEqual) {
      // The pass number is folded into the last value: from 0xCB, passes 0 to 3 yield 0xCB, 0xCA,
      // 0xC8 and 0xCB for the block that follows.
      std::fill(std::begin(tx), std::end(tx), static_cast<BYTE>(old ^ k));
    } else {
      // The other nine bytes take the old first byte, so they trail it by one pass: after pass 2
      // the block is 0xC8 followed by 0xCA.
      std::fill(std::begin(tx), std::end(tx), old);
      tx[0] = static_cast<BYTE>(old ^ k);
    }
  }
}

void RunLoopTest(chk::ProcedureState& s, ChannelRecord& record, DWORD* handles, const LoopTest& t) {
  s.BeginSection(t.heading);
  FillRecord(record, *t.column);
  for (int ch = 0; ch < t.channels; ++ch) {
    s.CheckAbortRequest();
    s.WriteRelays(t.relays[ch]);
    SetRecordChannel(record, ch);
    if (DWORD code = OpenRecord(s, record, &handles[ch]); Failed(code))
      s.ReportDriverError(code, "orb_open_channel(hMDDcom...): %s\n");
    if (t.purgeBefore) {
      Control(s, handles[ch], kPurgeReceive, ch, true);
      Control(s, handles[ch], kPurgeTransmit, ch, true);
    }
    RunTransferPasses(s, handles[ch], handles[ch], 0xCB, *t.passes, ch, ch);
    if (t.purgeAfter) {
      Control(s, handles[ch], kPurgeTransmit, ch, true);
      Control(s, handles[ch], kPurgeReceive, ch, true);
    }
    if (t.reportClose) {
      s.CloseQuietly(&handles[ch]);
    } else {
      orb_close_channel(&handles[ch]);
      // The close result is ignored here, so the handle is zeroed by hand and no closed channel
      // stays in the array.
      handles[ch] = 0;
    }
  }
}

}  // namespace ser
