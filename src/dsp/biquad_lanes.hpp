#pragma once
// Biquad sections run on four SSE2 lanes at once: each lane is one section
// of one channel with its own coefficients and memory. Every lane does the
// same single-precision operations, in the same order, as biquad_tick
// followed by the 1e-24 state flush, so results are bit-identical to the
// scalar path; the lanes only let independent sections share instructions.

#include <cstddef>

#include "dsp/biquad.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlane::dsp {

#if defined(__SSE2__)

struct BiquadLanes {
  __m128 b0, b1, b2, a1, a2;  // per-lane coefficients
  __m128 s1, s2;              // per-lane memory

  /// One frame: x per lane in, y per lane out; memory flushed below 1e-24.
  inline __m128 tick(__m128 x) noexcept {
    const __m128 y = _mm_add_ps(_mm_mul_ps(b0, x), s1);
    const __m128 n1 = _mm_add_ps(s2, _mm_sub_ps(_mm_mul_ps(b1, x), _mm_mul_ps(a1, y)));
    const __m128 n2 = _mm_sub_ps(_mm_mul_ps(b2, x), _mm_mul_ps(a2, y));
    s1 = flush(n1);
    s2 = flush(n2);
    return y;
  }

  static inline __m128 flush(__m128 v) noexcept {
    const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 tiny = _mm_cmplt_ps(_mm_and_ps(v, abs_mask), _mm_set1_ps(1e-24f));
    return _mm_andnot_ps(tiny, v);
  }
};

/// Lanes (left of a, right of a, left of b, right of b) of two sections.
inline BiquadLanes load_lanes(const Biquad& a, const Biquad& b) noexcept {
  BiquadLanes l;
  l.b0 = _mm_setr_ps(a.b0, a.b0, b.b0, b.b0);
  l.b1 = _mm_setr_ps(a.b1, a.b1, b.b1, b.b1);
  l.b2 = _mm_setr_ps(a.b2, a.b2, b.b2, b.b2);
  l.a1 = _mm_setr_ps(a.a1, a.a1, b.a1, b.a1);
  l.a2 = _mm_setr_ps(a.a2, a.a2, b.a2, b.a2);
  l.s1 = _mm_setr_ps(a.left.s1, a.right.s1, b.left.s1, b.right.s1);
  l.s2 = _mm_setr_ps(a.left.s2, a.right.s2, b.left.s2, b.right.s2);
  return l;
}

/// Writes the memory of the lanes back to the two sections.
inline void store_lanes(const BiquadLanes& l, Biquad& a, Biquad& b) noexcept {
  alignas(16) float s1[4];
  alignas(16) float s2[4];
  _mm_store_ps(s1, l.s1);
  _mm_store_ps(s2, l.s2);
  a.left = {s1[0], s2[0]};
  a.right = {s1[1], s2[1]};
  b.left = {s1[2], s2[2]};
  b.right = {s1[3], s2[3]};
}

#endif

}  // namespace vorlane::dsp
