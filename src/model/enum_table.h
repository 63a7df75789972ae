#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <optional>

// One case of an enumeration: its value, raw value (the display name) and, where it has one, the
// symbol name of its icon.
template <typename E>
struct EnumEntry {
  E value;
  const char* rawValue;
  const char* iconName = "";
};

// The cases of an enumeration in declaration order. The enumerations' rawValue, fromRawValue,
// allCases and iconName functions read one such table each.
template <typename E, size_t N>
struct EnumTable {
  std::array<EnumEntry<E>, N> entries;
  std::array<E, N> values;

  const EnumEntry<E>& entry(E value) const {
    for (const EnumEntry<E>& e : entries)
      if (e.value == value) return e;
    return entries[0];
  }
  QString rawValue(E value) const { return QString::fromUtf8(entry(value).rawValue); }
  QString iconName(E value) const { return QString::fromUtf8(entry(value).iconName); }
  std::optional<E> fromRawValue(const QString& raw) const {
    for (const EnumEntry<E>& e : entries)
      if (raw == QString::fromUtf8(e.rawValue)) return e.value;
    return std::nullopt;
  }
  const std::array<E, N>& allCases() const { return values; }
};

template <typename E, size_t N>
constexpr EnumTable<E, N> enumTable(const EnumEntry<E> (&entries)[N]) {
  EnumTable<E, N> table{};
  for (size_t i = 0; i < N; ++i) {
    table.entries[i] = entries[i];
    table.values[i] = entries[i].value;
  }
  return table;
}
