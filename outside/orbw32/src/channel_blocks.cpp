// ORBW32 channel reads and writes beyond the single long reading: blocks, 16- and 32-bit
// raw readings. The test adapter's driver (0x8080) answers them from the bench's adapter;
// other drivers' channels do not take them yet.
#include "bench/adapter.h"
#include "driver.h"
#include "orbw32.h"

using namespace bench;

namespace orbw32 {
namespace {

// Runs a call on an open channel of the adapter's driver with the adapter at its place.
template <class F>
DWORD OnAdapter(const char* call, DWORD channel, bool change, F body) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<ChannelView> ch = FindChannel(channel);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  return Run(call, p.board, p.slot, p.layer, [&](Bench& bb) -> Code {
    if (ch->program != kAdapterDriver) return orb::kChannelCommand;
    if (change)
      return bb.Change(p.board, [&](Board& bd) -> Code {
        if (Code c = ModuleUsable(&bd, p.slot, p.layer, nullptr)) return c;
        Adapter* a = AdapterAt(bd, p.slot, p.layer);
        return a ? body(*a, ch->words) : orb::kChannelCommand;
      });
    return bb.View(p.board, [&](const Board* bd) -> Code {
      if (Code c = ModuleUsable(bd, p.slot, p.layer, nullptr)) return c;
      const Adapter* a = AdapterAt(*bd, p.slot, p.layer);
      return a ? body(const_cast<Adapter&>(*a), ch->words) : orb::kChannelCommand;
    });
  });
}

}  // namespace

DWORD ReadAdapterLong(DWORD channel, INT32* value) {
  return OnAdapter("orb_read_channel_long", channel, false, [&](Adapter& a, const std::vector<uint16_t>& w) {
    return AdapterReadLong(a, w, value);
  });
}

}  // namespace orbw32

using namespace orbw32;

KRT_API DWORD WINAPI orb_read_channel_block(DWORD channel, DWORD* size, void* buffer) {
  return OnAdapter("orb_read_channel_block", channel, false, [&](Adapter& a, const std::vector<uint16_t>& w) {
    return AdapterReadBlock(a, w, static_cast<uint8_t*>(buffer), size);
  });
}

KRT_API DWORD WINAPI orb_write_channel_block(DWORD channel, DWORD* size, const void* data) {
  return OnAdapter("orb_write_channel_block", channel, true, [&](Adapter& a, const std::vector<uint16_t>& w) -> Code {
    if (!size) return orb::kBadParameter;
    return AdapterWriteBlock(a, w, static_cast<const uint8_t*>(data), *size);
  });
}

KRT_API DWORD WINAPI orb_read_channel_ushort(DWORD channel, WORD* value) {
  return OnAdapter("orb_read_channel_ushort", channel, false, [&](Adapter& a, const std::vector<uint16_t>& w) -> Code {
    if (!value) return orb::kBadParameter;
    uint32_t raw = 0;
    Code c = AdapterReadRaw(a, w, false, &raw);
    if (!c) *value = static_cast<WORD>(raw);
    return c;
  });
}

KRT_API DWORD WINAPI orb_read_channel_ulong(DWORD channel, DWORD* value) {
  return OnAdapter("orb_read_channel_ulong", channel, false, [&](Adapter& a, const std::vector<uint16_t>& w) -> Code {
    if (!value) return orb::kBadParameter;
    uint32_t raw = 0;
    Code c = AdapterReadRaw(a, w, true, &raw);
    if (!c) *value = raw;
    return c;
  });
}
