#include "platform/random_uuid.h"

#include <QRandomGenerator>
#include <QtEndian>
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
    QUuid id;
    id.data1 = static_cast<uint32_t>(hi >> 32);
    id.data2 = static_cast<uint16_t>(hi >> 16);
    id.data3 = static_cast<uint16_t>((hi & 0x0fff) | 0x4000);  // version 4
    // The eight last bytes, most significant first, the top two bits being the RFC 4122 variant.
    qToBigEndian((lo & 0x3fffffffffffffffull) | 0x8000000000000000ull, id.data4);
    return id;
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
