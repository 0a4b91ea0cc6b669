// Lane shuffles of vector types whose order is a vector of run-time values.
// GCC has __builtin_shuffle for them. clang, which builds the fuzzers, has
// shuffles with constant orders only, so there each lane is picked on its
// own: the same result, more slowly, which the fuzzers do not mind.
#pragma once

#if defined(__clang__)

namespace tavrin::imaging::detail {

// out[i] = a[order[i] mod n] for the n lanes of a.
template <typename Vector>
[[gnu::always_inline]] inline Vector shuffleLanes(Vector a, Vector order) {
    constexpr int kLanes = sizeof(Vector) / sizeof(a[0]);
    Vector out = a;
    for (int i = 0; i < kLanes; ++i) {
        out[i] = a[order[i] & (kLanes - 1)];
    }
    return out;
}

// The same over the 2n lanes of a followed by b.
template <typename Vector>
[[gnu::always_inline]] inline Vector shuffleLanes(Vector a, Vector b, Vector order) {
    constexpr int kLanes = sizeof(Vector) / sizeof(a[0]);
    Vector out = a;
    for (int i = 0; i < kLanes; ++i) {
        const int from = order[i] & (2 * kLanes - 1);
        out[i] = from < kLanes ? a[from] : b[from - kLanes];
    }
    return out;
}

}  // namespace tavrin::imaging::detail

#define TAVRIN_SHUFFLE(...) ::tavrin::imaging::detail::shuffleLanes(__VA_ARGS__)

#else

#define TAVRIN_SHUFFLE(...) __builtin_shuffle(__VA_ARGS__)

#endif
