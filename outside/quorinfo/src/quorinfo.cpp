// QUORINFO over the bench's board list.
#include "quorinfo.h"

#include <algorithm>
#include <cstring>

#include "bench/bench.h"
#include "win32/module.h"

namespace {

constexpr DWORD kNotConfigured = 1;
constexpr DWORD kBadRecord = 2;

// Writes one field when it lies inside the record the caller gave.
struct Record {
  uint8_t* bytes;
  uint32_t size;
  // Stores the value little-endian byte by byte, so the record needs no alignment. A field that
  // would end past the size is dropped: with a 36-byte record the field at 32 is still written and
  // the one at 36 is not.
  void U32(uint32_t offset, uint32_t value) const {
    if (offset + 4 > size) return;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  // All or nothing: the whole capacity must fit, so the server name at 16 needs a record of at
  // least 216 bytes. At most capacity - 1 bytes are copied over the zeroed field, which keeps its
  // last byte zero.
  void Text(uint32_t offset, const std::string& text, uint32_t capacity) const {
    if (offset + capacity > size) return;
    std::memset(bytes + offset, 0, capacity);
    std::memcpy(bytes + offset, text.data(), std::min<size_t>(text.size(), capacity - 1));
  }
};

// The library starts only on a bench that loads; the bench prints why it did not.
BOOL Start(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  return bench::Bench::Current() != nullptr;
}

bool Local(int32_t kind) { return kind == 0 || kind == 3; }
bool Serial(int32_t kind) { return kind == 1 || kind == 5; }

}  // namespace

KRT_DLLMAIN(Start);

KRT_API DWORD WINAPI quor_get_board_parameters(DWORD board, void* record) {
  if (!record) return kBadRecord;
  bench::Bench* b = bench::Bench::Current();
  if (!b || board > 99 || !b->HasBoard(static_cast<uint16_t>(board))) return kNotConfigured;
  uint8_t* bytes = static_cast<uint8_t*>(record);
  uint32_t size = static_cast<uint32_t>(bytes[0]) | (bytes[1] << 8) | (bytes[2] << 16) |
                  (static_cast<uint32_t>(bytes[3]) << 24);
  // The smallest record reaches through the board type at 12. A shorter one is refused before
  // anything is written to it.
  if (size < 16) return kBadRecord;
  // A larger size is cut to 250, so bytes beyond that stay as the caller left them. The size field
  // itself is not rewritten.
  if (size > QUOR_BOARD_RECORD_SIZE) size = QUOR_BOARD_RECORD_SIZE;
  // Zeroed first, so fields that don't belong to the board's connection kind read as 0.
  std::memset(bytes + 4, 0, size - 4);
  Record r{bytes, size};
  return b->View(static_cast<uint16_t>(board), [&](const bench::Board* bd) -> DWORD {
    if (!bd) return kNotConfigured;
    const bench::QuorParams& q = bd->quor;
    r.U32(4, bd->number);
    r.U32(8, static_cast<uint32_t>(bd->connection));
    r.U32(12, bd->family == bench::Family::Qvx ? bench::QvxCardType(*bd) : bd->configuredType);
    if (Local(bd->connection)) {
      r.U32(16, q.address);
      r.U32(20, q.interrupt);
      r.U32(24, q.dma);
      r.U32(28, q.pollCount);
      r.U32(32, q.busType);
      r.U32(36, q.controlAddress);
      r.U32(40, q.identifier);
    } else if (Serial(bd->connection)) {
      r.U32(16, q.port);
      r.U32(20, q.speed);
      r.U32(24, q.pcParam);
      r.U32(28, q.rtParam);
      r.U32(32, q.blockSize);
    } else {
      // Every kind outside 0, 3, 1 and 5 lands here, also an unlisted one such as 7.
      r.Text(16, q.server, 200);
      r.U32(216, q.connectionNumber);
    }
    return 0;
  });
}

KRT_API DWORD WINAPI quor_get_driver_type(DWORD board, WORD* type) {
  bench::Bench* b = bench::Bench::Current();
  if (!b || board > 99 || !b->HasBoard(static_cast<uint16_t>(board))) return kNotConfigured;
  return b->View(static_cast<uint16_t>(board), [&](const bench::Board* bd) -> DWORD {
    if (!bd) return kNotConfigured;
    // A null type is allowed; the return value then just tells whether the board is configured.
    if (type) *type = static_cast<WORD>(bd->connection);
    return 0;
  });
}
