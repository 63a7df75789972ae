#pragma once

#include <utility>

// Writes a published property of an engine and announces it, only when the value changes.
template <typename Engine, typename T, typename V, typename Signal>
void publish(Engine* engine, T& member, V&& value, Signal signal) {
  if (member == value) return;
  member = std::forward<V>(value);
  emit(engine->*signal)();
}
