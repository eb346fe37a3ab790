// The box units' bench state that the bench's own sources share (bench/box.h).
#pragma once

#include <map>

#include "bench/box.h"

namespace bench {

// The box controller's module port that holds whether a card is in the socket (volatile).
constexpr uint32_t kCardInsertedPort = 0x3E001;

// The sockets of a bench's boxes, from its bench file.
void NoteBenchSockets(const Bench* bench, const std::map<uint16_t, PcCard>& sockets);
void ForgetBenchSockets(const Bench* bench);

}  // namespace bench
