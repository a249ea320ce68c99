/*
 * Computes frame levels in dB and powers of ten for whole blocks with polynomial kernels evaluated
 * in double precision. For the level, each float is split through its bit pattern into an exponent
 * e and a mantissa m kept in [sqrt(1/2), sqrt(2)], and log10 is e log10(2) plus an atanh series
 * for ln(m). For the power, t = y log2(10) is split into a nearest integer k and a fraction, and
 * 2^fraction from a Taylor polynomial is scaled by 2^k. Each public function runs a four-wide SSE2
 * loop and then a scalar tail with the same math. The scalar helpers serve as that tail and as
 * pow10_block's fallback.
 */
#include "dsp/block_math.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/numeric.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlane::dsp {
namespace {

// log(m) for m in [sqrt(1/2), sqrt(2)]: with s = (m - 1) / (m + 1),
// log(m) = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...); |s| <= 0.1716, so the
// terms up to s^17/17 leave a relative error below 1e-15.
constexpr double kInv3 = 1.0 / 3.0;
constexpr double kInv5 = 1.0 / 5.0;
constexpr double kInv7 = 1.0 / 7.0;
constexpr double kInv9 = 1.0 / 9.0;
constexpr double kInv11 = 1.0 / 11.0;
constexpr double kInv13 = 1.0 / 13.0;
constexpr double kInv15 = 1.0 / 15.0;
constexpr double kInv17 = 1.0 / 17.0;
constexpr double kLog10Of2 = 0.30102999566398119521;
constexpr double kLog10OfE = 0.43429448190325182765;
constexpr double kLog2Of10 = 3.32192809488736234787;
constexpr double kLn2 = 0.69314718055994530942;
// Positive floats order like their bit patterns as integers, so a mantissa can be compared with
// sqrt(2) by an integer compare.
constexpr std::uint32_t kSqrt2Bits = 0x3fb504f3;  // 1.4142135f

// Horner form in z = s^2 of 1 + z/3 + z^2/5 + ... + z^8/17; times 2s this gives ln(m).
inline double series(double s) noexcept {
  const double z = s * s;
  double p = kInv17;
  p = p * z + kInv15;
  p = p * z + kInv13;
  p = p * z + kInv11;
  p = p * z + kInv9;
  p = p * z + kInv7;
  p = p * z + kInv5;
  p = p * z + kInv3;
  p = p * z + 1.0;
  return 2.0 * s * p;
}

// 20 * log10(a) for a normal float a > 1e-6, rounded like the float path.
inline float level_db_scalar(float a) noexcept {
  // An infinite input would otherwise read as exponent 128 with mantissa 1. Callers pass no NaN,
  // since a NaN fails their a > 1e-6 test.
  if (std::isinf(a)) {
    return a;
  }
  std::uint32_t bits;
  std::memcpy(&bits, &a, 4);
  // e is the unbiased exponent; forcing the exponent field to 127 below gives m in [1, 2).
  int e = static_cast<int>(bits >> 23) - 127;
  std::uint32_t mbits = (bits & 0x7fffffu) | 0x3f800000u;
  // Example: a = 3 gives e = 1 and m = 1.5 > sqrt(2), so m = 0.75 and e = 2. Then 2 * 0.30103 +
  // log10(0.75) = 0.47712 = log10(3), which is 9.54 dB.
  if (mbits > kSqrt2Bits) {
    // Subtracting one from the exponent field.
    mbits -= 0x00800000u;  // halves m
    e += 1;
  }
  float m;
  std::memcpy(&m, &mbits, 4);
  const double md = m;
  const double s = (md - 1.0) / (md + 1.0);
  const double l10 = static_cast<double>(e) * kLog10Of2 + series(s) * kLog10OfE;
  return 20.0f * static_cast<float>(l10);
}

// 2^f for |f| <= 0.5 as exp(f ln 2), Taylor to degree 12 (error < 1e-16).
inline double exp2_fraction(double f) noexcept {
  const double x = f * kLn2;
  // Horner form of the sum of x^k / k! for k = 0..12 (479001600 = 12!). Here |x| <= 0.5 ln 2 ≈
  // 0.347.
  double p = 1.0 / 479001600.0;
  p = p * x + 1.0 / 39916800.0;
  p = p * x + 1.0 / 3628800.0;
  p = p * x + 1.0 / 362880.0;
  p = p * x + 1.0 / 40320.0;
  p = p * x + 1.0 / 5040.0;
  p = p * x + 1.0 / 720.0;
  p = p * x + 1.0 / 120.0;
  p = p * x + 1.0 / 24.0;
  p = p * x + 1.0 / 6.0;
  p = p * x + 0.5;
  p = p * x + 1.0;
  p = p * x + 1.0;
  return p;
}

inline float pow10_scalar(float y) noexcept {
  // The negated test also catches NaN, which is returned as it is. Exponents below -38 give 0.
  if (!(y >= -38.0f)) {
    return y != y ? y : 0.0f;
  }
  // 10^38.6 is beyond the largest float (about 3.4e38).
  if (y > 38.6f) {
    return INFINITY;
  }
  // Example: y = 1 gives t = 3.3219 and k = 3, so 2^0.3219 = 1.25 and ldexp makes it 10.
  const double t = static_cast<double>(y) * kLog2Of10;
  const double k = std::nearbyint(t);
  return static_cast<float>(std::ldexp(exp2_fraction(t - k), static_cast<int>(k)));
}

}  // namespace

void frame_levels_db(const float* left, const float* right, float* out, std::size_t n) noexcept {
  // Shared by both loops, so the scalar tail picks up where the vector loop stopped; without SSE2
  // it does every frame.
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 floor_level = _mm_set1_ps(1e-6f);
  const __m128 silence = _mm_set1_ps(-120.0f);
  const __m128 twenty = _mm_set1_ps(20.0f);
  const __m128 one_f = _mm_set1_ps(1.0f);
  const __m128 infinity = _mm_set1_ps(INFINITY);
  const __m128i mant_mask = _mm_set1_epi32(0x7fffff);
  const __m128i one_bits = _mm_set1_epi32(0x3f800000);
  const __m128i sqrt2_bits = _mm_set1_epi32(static_cast<int>(kSqrt2Bits));
  const __m128i half_step = _mm_set1_epi32(0x00800000);
  const __m128i bias = _mm_set1_epi32(127);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d log10_2 = _mm_set1_pd(kLog10Of2);
  const __m128d log10_e = _mm_set1_pd(kLog10OfE);
  const __m128d c17 = _mm_set1_pd(kInv17), c15 = _mm_set1_pd(kInv15), c13 = _mm_set1_pd(kInv13),
                c11 = _mm_set1_pd(kInv11), c9 = _mm_set1_pd(kInv9), c7 = _mm_set1_pd(kInv7),
                c5 = _mm_set1_pd(kInv5), c3 = _mm_set1_pd(kInv3);
  // The same series as series(), on two doubles at once.
  auto log10_pd = [&](__m128d m, __m128d e) {
    const __m128d s = _mm_div_pd(_mm_sub_pd(m, one), _mm_add_pd(m, one));
    const __m128d z = _mm_mul_pd(s, s);
    __m128d p = c17;
    p = _mm_add_pd(_mm_mul_pd(p, z), c15);
    p = _mm_add_pd(_mm_mul_pd(p, z), c13);
    p = _mm_add_pd(_mm_mul_pd(p, z), c11);
    p = _mm_add_pd(_mm_mul_pd(p, z), c9);
    p = _mm_add_pd(_mm_mul_pd(p, z), c7);
    p = _mm_add_pd(_mm_mul_pd(p, z), c5);
    p = _mm_add_pd(_mm_mul_pd(p, z), c3);
    p = _mm_add_pd(_mm_mul_pd(p, z), one);
    const __m128d ln_m = _mm_mul_pd(_mm_mul_pd(two, s), p);
    return _mm_add_pd(_mm_mul_pd(e, log10_2), _mm_mul_pd(ln_m, log10_e));
  };
  for (; i + 4 <= n; i += 4) {
    // Clearing the sign bit gives |x|.
    const __m128 al = _mm_and_ps(_mm_loadu_ps(left + i), abs_mask);
    const __m128 ar = _mm_and_ps(_mm_loadu_ps(right + i), abs_mask);
    // max_num: (a < b || a != a) ? b : a
    const __m128 take_right = _mm_or_ps(_mm_cmplt_ps(al, ar), _mm_cmpunord_ps(al, al));
    const __m128 a = _mm_or_ps(_mm_and_ps(take_right, ar), _mm_andnot_ps(take_right, al));
    const __m128 loud = _mm_cmpgt_ps(a, floor_level);  // false for NaN
    // Quiet lanes compute log10(1) and are replaced below.
    const __m128 x = _mm_or_ps(_mm_and_ps(loud, a), _mm_andnot_ps(loud, one_f));
    const __m128i bits = _mm_castps_si128(x);
    __m128i e = _mm_sub_epi32(_mm_srli_epi32(bits, 23), bias);
    __m128i mbits = _mm_or_si128(_mm_and_si128(bits, mant_mask), one_bits);
    // A signed compare is enough: mbits lies in [0x3f800000, 0x3fffffff], which is positive as
    // int32.
    const __m128i big = _mm_cmpgt_epi32(mbits, sqrt2_bits);
    mbits = _mm_sub_epi32(mbits, _mm_and_si128(big, half_step));
    // Subtracting -1 adds one to the exponent.
    e = _mm_sub_epi32(e, big);  // big is -1 where the mantissa was halved
    const __m128 m = _mm_castsi128_ps(mbits);
    const __m128d lo = log10_pd(_mm_cvtps_pd(m), _mm_cvtepi32_pd(e));
    // movehl brings float lanes 2 and 3 down, and the shuffle brings integer lanes 2 and 3 down,
    // since both conversions read only the low two.
    const __m128d hi = log10_pd(_mm_cvtps_pd(_mm_movehl_ps(m, m)),
                                _mm_cvtepi32_pd(_mm_shuffle_epi32(e, _MM_SHUFFLE(1, 0, 3, 2))));
    const __m128 l10 = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    // An infinite sample keeps its infinite level, as the library's log does.
    const __m128 is_inf = _mm_cmpeq_ps(a, infinity);
    const __m128 db =
        _mm_or_ps(_mm_and_ps(is_inf, infinity), _mm_andnot_ps(is_inf, _mm_mul_ps(twenty, l10)));
    _mm_storeu_ps(out + i, _mm_or_ps(_mm_and_ps(loud, db), _mm_andnot_ps(loud, silence)));
  }
#endif
  for (; i < n; ++i) {
    const float a = max_num(std::fabs(left[i]), std::fabs(right[i]));
    out[i] = a > 1e-6f ? level_db_scalar(a) : -120.0f;
  }
}

void pow10_block(const float* exponent, float* out, std::size_t n) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 lowest = _mm_set1_ps(-38.0f);
  const __m128 highest = _mm_set1_ps(38.0f);
  const __m128d log2_10 = _mm_set1_pd(kLog2Of10);
  const __m128d ln2 = _mm_set1_pd(kLn2);
  // Adding and subtracting 1.5 * 2^52 leaves t rounded to an integer in the current rounding mode.
  const __m128d round_magic = _mm_set1_pd(6755399441055744.0);  // 1.5 * 2^52
  // After adding this, the low mantissa bits of the sum hold k + 1023 as an integer. For y in
  // [-38, 38], k lies within ±127, so the biased exponent stays between 896 and 1150.
  const __m128d bias_magic = _mm_set1_pd(4503599627371519.0);   // 2^52 + 1023
  const __m128d k12 = _mm_set1_pd(1.0 / 479001600.0), k11 = _mm_set1_pd(1.0 / 39916800.0),
                k10 = _mm_set1_pd(1.0 / 3628800.0), k9 = _mm_set1_pd(1.0 / 362880.0),
                k8 = _mm_set1_pd(1.0 / 40320.0), k7 = _mm_set1_pd(1.0 / 5040.0),
                k6 = _mm_set1_pd(1.0 / 720.0), k5 = _mm_set1_pd(1.0 / 120.0),
                k4 = _mm_set1_pd(1.0 / 24.0), k3 = _mm_set1_pd(1.0 / 6.0), k2 = _mm_set1_pd(0.5),
                one = _mm_set1_pd(1.0);
  auto pow10_pd = [&](__m128d y) {
    const __m128d t = _mm_mul_pd(y, log2_10);
    // Round to nearest (ties to even, like nearbyint) with the 1.5 * 2^52
    // trick: |t| < 130 here.
    const __m128d k = _mm_sub_pd(_mm_add_pd(t, round_magic), round_magic);
    const __m128d x = _mm_mul_pd(_mm_sub_pd(t, k), ln2);
    __m128d p = k12;
    p = _mm_add_pd(_mm_mul_pd(p, x), k11);
    p = _mm_add_pd(_mm_mul_pd(p, x), k10);
    p = _mm_add_pd(_mm_mul_pd(p, x), k9);
    p = _mm_add_pd(_mm_mul_pd(p, x), k8);
    p = _mm_add_pd(_mm_mul_pd(p, x), k7);
    p = _mm_add_pd(_mm_mul_pd(p, x), k6);
    p = _mm_add_pd(_mm_mul_pd(p, x), k5);
    p = _mm_add_pd(_mm_mul_pd(p, x), k4);
    p = _mm_add_pd(_mm_mul_pd(p, x), k3);
    p = _mm_add_pd(_mm_mul_pd(p, x), k2);
    p = _mm_add_pd(_mm_mul_pd(p, x), one);
    p = _mm_add_pd(_mm_mul_pd(p, x), one);
    // 2^k from its biased exponent k + 1023 placed in the exponent field.
    const __m128i scale = _mm_slli_epi64(_mm_castpd_si128(_mm_add_pd(k, bias_magic)), 52);
    return _mm_mul_pd(p, _mm_castsi128_pd(scale));
  };
  for (; i + 4 <= n; i += 4) {
    const __m128 y = _mm_loadu_ps(exponent + i);
    // Every lane in [-38, 38] (no NaN): the vector path; otherwise the
    // scalar one takes the whole group.
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(y, lowest), _mm_cmple_ps(y, highest));
    // movemask yields one bit per lane. A NaN fails both compares, so any NaN or out-of-range lane
    // sends all four lanes to the scalar path.
    if (_mm_movemask_ps(inside) != 0xf) {
      for (std::size_t j = 0; j < 4; ++j) {
        out[i + j] = pow10_scalar(exponent[i + j]);
      }
      continue;
    }
    // lo covers lanes 0 and 1, and hi covers lanes 2 and 3.
    const __m128d lo = pow10_pd(_mm_cvtps_pd(y));
    const __m128d hi = pow10_pd(_mm_cvtps_pd(_mm_movehl_ps(y, y)));
    _mm_storeu_ps(out + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
  }
#endif
  for (; i < n; ++i) {
    out[i] = pow10_scalar(exponent[i]);
  }
}

}  // namespace vorlane::dsp
