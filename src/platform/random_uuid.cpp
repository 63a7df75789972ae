#include "platform/random_uuid.h"

#include <QRandomGenerator>
#include <cstdint>

namespace platform {

namespace {

// A fresh version-4 UUID from a per-thread xoshiro256** generator seeded by the system source:
// nodes are made by the million, and the system generator per node would dominate a scan.
class UuidSource {
 public:
  UuidSource() {
    QRandomGenerator* system = QRandomGenerator::system();
    for (uint64_t& word : state_) word = system->generate64();
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
  }

  QUuid next() {
    const uint64_t hi = step();
    const uint64_t lo = step();
    const uint32_t d1 = static_cast<uint32_t>(hi >> 32);
    const uint16_t d2 = static_cast<uint16_t>(hi >> 16);
    const uint16_t d3 = static_cast<uint16_t>((hi & 0x0fff) | 0x4000);  // version 4
    uchar b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uchar>(lo >> (56 - 8 * i));
    b[0] = static_cast<uchar>((b[0] & 0x3f) | 0x80);  // RFC 4122 variant
    return QUuid(d1, d2, d3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t step() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }
  uint64_t state_[4];
};

}  // namespace

QUuid fastRandomUuid() {
  thread_local UuidSource source;
  return source.next();
}

}  // namespace platform
