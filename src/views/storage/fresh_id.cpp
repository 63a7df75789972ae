#include "views/storage/fresh_id.h"

#include <QRandomGenerator>
#include <random>

QUuid freshLayoutId() {
  // One generator per thread, seeded by the system source: no lock per identifier.
  thread_local std::mt19937_64 random(QRandomGenerator::system()->generate64());
  const uint64_t hi = random();
  const uint64_t lo = random();
  const uint d1 = static_cast<uint>(hi >> 32);
  const ushort d2 = static_cast<ushort>(hi >> 16);
  const ushort d3 = static_cast<ushort>((hi & 0x0fff) | 0x4000);  // version 4
  uchar b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uchar>(lo >> (56 - 8 * i));
  b[0] = static_cast<uchar>((b[0] & 0x3f) | 0x80);  // RFC 4122 variant
  return QUuid(d1, d2, d3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}
