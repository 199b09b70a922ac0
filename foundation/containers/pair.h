/*
 * A plain key and value, both value-initialised, so numbers start at 0.
 */
#pragma once

template <class T1, class T2>
struct Pair {
  T1 key{};
  T2 value{};
};
