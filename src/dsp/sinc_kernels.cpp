// Index: shared pieces (cubic weights, positions); the portable set; the AVX2
// set; the AVX-512 set; choosing a set.

#include "dsp/sinc_kernels.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#define VORLANE_SINC_X86 1
// Each function of a vector set names its instruction set itself: g++ and
// clang both honour the attribute, while clang knows no target pragma.
#define VORLANE_AVX2 __attribute__((target("avx2")))
#define VORLANE_AVX512 __attribute__((target("avx512f")))
#else
#define VORLANE_SINC_X86 0
#endif

namespace vorlane::dsp {
namespace {

// ---- shared pieces ----------------------------------------------------------------

// The four table rows around a phase and their cubic Lagrange weights.
struct CubicRows {
  const float* row[4];  // sub-phases q - 1, q, q + 1, q + 2
  float w[4];
};

CubicRows cubic_rows(const float* table, std::size_t taps, std::size_t oversampling,
                     std::uint64_t q, std::uint64_t frac) noexcept {
  // frac / q of an input frame = (qi + r) / oversampling.
  const std::uint64_t scaled = frac * oversampling;
  const auto qi = static_cast<std::size_t>(scaled / q);
  const double r = static_cast<double>(scaled % q) / static_cast<double>(q);
  CubicRows c;
  c.w[0] = static_cast<float>(-r * (r - 1.0) * (r - 2.0) / 6.0);
  c.w[1] = static_cast<float>((r + 1.0) * (r - 1.0) * (r - 2.0) / 2.0);
  c.w[2] = static_cast<float>(-(r + 1.0) * r * (r - 2.0) / 2.0);
  c.w[3] = static_cast<float>((r + 1.0) * r * (r - 1.0) / 6.0);
  // The row of sub-phase s is s + 1.
  c.row[0] = table + qi * taps;
  c.row[1] = c.row[0] + taps;
  c.row[2] = c.row[1] + taps;
  c.row[3] = c.row[2] + taps;
  return c;
}

// Walks output frames: history index of the first tap and phase of each.
class Position {
 public:
  explicit Position(const SincRun& run) noexcept
      : first(run.first),
        frac(run.frac),
        q_(run.q),
        whole_(static_cast<std::size_t>(run.p / run.q)),
        rest_(run.p % run.q) {}
  void advance() noexcept {
    first += whole_;
    frac += rest_;
    if (frac >= q_) {
      frac -= q_;
      ++first;
    }
  }
  std::size_t first;
  std::uint64_t frac;

 private:
  std::uint64_t q_;
  std::size_t whole_;  // p / q: whole input frames per output frame
  std::uint64_t rest_;
};

// ---- the portable set ---------------------------------------------------------------

// Four-lane float vectors: plain SSE2 on x86-64, NEON elsewhere. Each lane is
// its own accumulator, so sums are reproducible without reassociation.
typedef float V4 __attribute__((vector_size(16)));

inline V4 load4(const float* p) noexcept {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The fixed order in which the 16 partial sums (lanes of a, b, c, d) meet.
inline float hsum(V4 a, V4 b, V4 c, V4 d) noexcept {
  const V4 s = (a + b) + (c + d);
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// n is a multiple of 16.
inline float dot(const float* k, const float* x, std::size_t n) noexcept {
  V4 s0{}, s1{}, s2{}, s3{};
  for (std::size_t i = 0; i < n; i += 16) {
    s0 += load4(k + i) * load4(x + i);
    s1 += load4(k + i + 4) * load4(x + i + 4);
    s2 += load4(k + i + 8) * load4(x + i + 8);
    s3 += load4(k + i + 12) * load4(x + i + 12);
  }
  return hsum(s0, s1, s2, s3);
}

// Two channels share each kernel load.
inline void dot2(const float* k, const float* x0, const float* x1, std::size_t n, float& y0,
                 float& y1) noexcept {
  V4 a0{}, a1{}, a2{}, a3{}, b0{}, b1{}, b2{}, b3{};
  for (std::size_t i = 0; i < n; i += 16) {
    const V4 k0 = load4(k + i), k1 = load4(k + i + 4), k2 = load4(k + i + 8),
             k3 = load4(k + i + 12);
    a0 += k0 * load4(x0 + i);
    a1 += k1 * load4(x0 + i + 4);
    a2 += k2 * load4(x0 + i + 8);
    a3 += k3 * load4(x0 + i + 12);
    b0 += k0 * load4(x1 + i);
    b1 += k1 * load4(x1 + i + 4);
    b2 += k2 * load4(x1 + i + 8);
    b3 += k3 * load4(x1 + i + 12);
  }
  y0 = hsum(a0, a1, a2, a3);
  y1 = hsum(b0, b1, b2, b3);
}

// Frame after frame, the reference every other set must equal.
void convert_portable(const SincRun& run) noexcept {
  const std::size_t ch = run.channels;
  Position pos(run);
  for (std::size_t n = 0; n < run.frames; ++n) {
    const float* kernel = run.phase_kernels + pos.frac * run.taps;
    if (run.phase_kernels == nullptr) {
      sinc_interpolate_kernel(run.table, run.taps, run.oversampling, run.q, pos.frac, run.scratch);
      kernel = run.scratch;
    }
    float* o = run.out + n * ch;
    const float* x = run.history + pos.first;
    if (ch == 2) {
      dot2(kernel, x, x + run.stride, run.taps, o[0], o[1]);
    } else {
      for (std::size_t c = 0; c < ch; ++c) {
        o[c] = dot(kernel, x + c * run.stride, run.taps);
      }
    }
    pos.advance();
  }
}

// The loops below take an instruction set as `Set`, which gives:
// - `Set::kFrames`, the most frames one pass makes;
// - `Set::dots<F, C>(kernel, x, stride, step, taps, out, out_step)`, which
//   makes F frames (1 <= F <= kFrames) whose inputs lie `step` floats apart,
//   of C channels (1 or 2) whose histories lie `stride` floats apart, writing
//   frame f's channel c to out[f * out_step + c];
// - `Set::kFramesInterpolated` and `Set::interpolated_dots<F, C>(rows, x,
//   offset, stride, taps, out, out_step)`: the same for frames that each
//   have their own kernel, interpolated from `rows[f]` as
//   `sinc_interpolate_kernel` does, and their own input x[f] + offset.

// Calls make(integral_constant<F>) for F == frames, 1 <= frames <= Max.
template <int Max, class Make>
void with_frames(std::size_t frames, Make& make) noexcept {
  if constexpr (Max > 0) {
    if (frames == static_cast<std::size_t>(Max)) {
      make(std::integral_constant<int, Max>{});
    } else {
      with_frames<Max - 1>(frames, make);
    }
  }
}

// The frames of one phase lie Q output frames and P input frames apart: one
// kernel load serves up to kFrames frames and both channels.
template <class Set>
void convert_by_phase(const SincRun& run) noexcept {
  const std::size_t ch = run.channels;
  const std::size_t taps = run.taps;
  const std::size_t groups = static_cast<std::size_t>(std::min<std::uint64_t>(run.q, run.frames));
  const auto frame_step = static_cast<std::size_t>(run.q);  // output frames
  const auto input_step = static_cast<std::size_t>(run.p);  // input frames
  constexpr auto kF = static_cast<std::size_t>(Set::kFrames);
  Position pos(run);
  for (std::size_t g = 0; g < groups; ++g) {
    const float* kernel = run.phase_kernels + pos.frac * taps;
    std::size_t n = g;
    const float* x = run.history + pos.first;
    auto make = [&](auto frames_per_pass) {
      constexpr int F = decltype(frames_per_pass)::value;
      float* o = run.out + n * ch;
      const std::size_t out_step = frame_step * ch;
      if (ch == 2) {
        Set::template dots<F, 2>(kernel, x, run.stride, input_step, taps, o, out_step);
      } else {
        for (std::size_t c = 0; c < ch; ++c) {
          Set::template dots<F, 1>(kernel, x + c * run.stride, 0, input_step, taps, o + c,
                                   out_step);
        }
      }
      n += F * frame_step;
      x += F * input_step;
    };
    while (n + (kF - 1) * frame_step < run.frames) {
      make(std::integral_constant<int, Set::kFrames>{});
    }
    if (n < run.frames) {
      with_frames<Set::kFrames - 1>((run.frames - n + frame_step - 1) / frame_step, make);
    }
    pos.advance();
  }
}

// Each frame with its own kernel, interpolated on the way (rate pairs with too
// many phases to keep a kernel per phase), up to kFramesInterpolated frames
// per pass.
template <class Set>
void convert_interpolating(const SincRun& run) noexcept {
  const std::size_t ch = run.channels;
  Position pos(run);
  std::size_t n = 0;
  auto make = [&](auto frames_per_pass) {
    constexpr int F = decltype(frames_per_pass)::value;
    CubicRows rows[F];
    const float* x[F];
    for (int f = 0; f < F; ++f) {
      rows[f] = cubic_rows(run.table, run.taps, run.oversampling, run.q, pos.frac);
      x[f] = run.history + pos.first;
      pos.advance();
    }
    float* o = run.out + n * ch;
    if (ch == 2) {
      Set::template interpolated_dots<F, 2>(rows, x, 0, run.stride, run.taps, o, ch);
    } else {
      for (std::size_t c = 0; c < ch; ++c) {
        Set::template interpolated_dots<F, 1>(rows, x, c * run.stride, 0, run.taps, o + c, ch);
      }
    }
    n += F;
  };
  constexpr auto kF = static_cast<std::size_t>(Set::kFramesInterpolated);
  while (n + kF <= run.frames) {
    make(std::integral_constant<int, Set::kFramesInterpolated>{});
  }
  if (n < run.frames) {
    with_frames<Set::kFramesInterpolated - 1>(run.frames - n, make);
  }
}

template <class Set>
void convert_with(const SincRun& run) noexcept {
  if (run.phase_kernels != nullptr) {
    convert_by_phase<Set>(run);
  } else {
    convert_interpolating<Set>(run);
  }
}

#if VORLANE_SINC_X86

// ---- the AVX2 set -------------------------------------------------------------------

typedef float V8 __attribute__((vector_size(32)));

VORLANE_AVX2 inline V8 load8(const float* p) noexcept {
  V8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Sum k of (lo[k], hi[k]) to *dst[k], for k < 2: the 16 partial sums of the
// portable set (lanes 0-7 in lo, 8-15 in hi; blocks a, b in lo, c, d in hi),
// met in its order: s = (a + b) + (c + d), then (s0 + s1) + (s2 + s3). Both
// sums run side by side in the halves of one vector; x + y equals y + x.
VORLANE_AVX2 inline void reduce_pair8(V8 lo0, V8 hi0, V8 lo1, V8 hi1, float* dst0,
                                      float* dst1) noexcept {
  const V8 ab = __builtin_shufflevector(lo0, lo1, 0, 1, 2, 3, 8, 9, 10, 11) +
                __builtin_shufflevector(lo0, lo1, 4, 5, 6, 7, 12, 13, 14, 15);
  const V8 cd = __builtin_shufflevector(hi0, hi1, 0, 1, 2, 3, 8, 9, 10, 11) +
                __builtin_shufflevector(hi0, hi1, 4, 5, 6, 7, 12, 13, 14, 15);
  const V8 s = ab + cd;
  const V8 t = s + __builtin_shufflevector(s, s, 1, 0, 3, 2, 5, 4, 7, 6);
  const V8 u = t + __builtin_shufflevector(t, t, 2, 3, 0, 1, 6, 7, 4, 5);
  *dst0 = u[0];
  *dst1 = u[4];
}

// Sum j of (lo[j], hi[j]) to out[(j / c) * out_step + j % c].
template <int N>
VORLANE_AVX2 inline void store_sums(const V8 (&lo)[N], const V8 (&hi)[N], float* out,
                                    std::size_t out_step, int c) noexcept {
  auto dst = [&](int j) {
    return out + static_cast<std::size_t>(j / c) * out_step + static_cast<std::size_t>(j % c);
  };
  float spare = 0.0f;
  for (int j = 0; j < N; j += 2) {
    if (j + 1 < N) {
      reduce_pair8(lo[j], hi[j], lo[j + 1], hi[j + 1], dst(j), dst(j + 1));
    } else {
      reduce_pair8(lo[j], hi[j], lo[j], hi[j], dst(j), &spare);
    }
  }
}

struct Avx2Set {
  // Two frames of two channels: eight accumulators and the kernel fill the
  // sixteen registers.
  static constexpr int kFrames = 2;

  template <int F, int C>
  VORLANE_AVX2 static void dots(const float* k, const float* x, std::size_t stride,
                                std::size_t step, std::size_t taps, float* out,
                                std::size_t out_step) noexcept {
    constexpr int N = F * C;
    V8 lo[N] = {}, hi[N] = {};
    for (std::size_t i = 0; i < taps; i += 16) {
      const V8 k0 = load8(k + i);
      const V8 k1 = load8(k + i + 8);
      for (int j = 0; j < N; ++j) {
        const float* xi = x + static_cast<std::size_t>(j / C) * step +
                          static_cast<std::size_t>(j % C) * stride + i;
        lo[j] += k0 * load8(xi);
        hi[j] += k1 * load8(xi + 8);
      }
    }
    store_sums(lo, hi, out, out_step, C);
  }

  static constexpr int kFramesInterpolated = 2;

  template <int F, int C>
  VORLANE_AVX2 static void interpolated_dots(const CubicRows* rows, const float* const* x,
                                             std::size_t offset, std::size_t stride,
                                             std::size_t taps, float* out,
                                             std::size_t out_step) noexcept {
    constexpr int N = F * C;
    V8 lo[N] = {}, hi[N] = {};
    for (std::size_t i = 0; i < taps; i += 16) {
      for (int f = 0; f < F; ++f) {
        const CubicRows& r = rows[f];
        const V8 k0 = (r.w[0] * load8(r.row[0] + i) + r.w[1] * load8(r.row[1] + i)) +
                      (r.w[2] * load8(r.row[2] + i) + r.w[3] * load8(r.row[3] + i));
        const V8 k1 = (r.w[0] * load8(r.row[0] + i + 8) + r.w[1] * load8(r.row[1] + i + 8)) +
                      (r.w[2] * load8(r.row[2] + i + 8) + r.w[3] * load8(r.row[3] + i + 8));
        for (int c = 0; c < C; ++c) {
          const float* xi = x[f] + offset + static_cast<std::size_t>(c) * stride + i;
          lo[f * C + c] += k0 * load8(xi);
          hi[f * C + c] += k1 * load8(xi + 8);
        }
      }
    }
    store_sums(lo, hi, out, out_step, C);
  }
};

VORLANE_AVX2 void convert_avx2(const SincRun& run) noexcept {
  convert_with<Avx2Set>(run);
}

// ---- the AVX-512 set ----------------------------------------------------------------

typedef float V16 __attribute__((vector_size(64)));

VORLANE_AVX512 inline V16 load16(const float* p) noexcept {
  V16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Blocks a, b, c, d of two accumulators x and y: [a+b, c+d] of x, then of y.
VORLANE_AVX512 inline V16 pair_sums16(V16 x, V16 y) noexcept {
  return __builtin_shufflevector(x, y, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27) +
         __builtin_shufflevector(x, y, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
}

// Sum k of v[k] to *dst[k], for k < 4: the portable set's order (see
// reduce_pair8), four sums side by side in the blocks of one vector.
VORLANE_AVX512 inline void reduce_four16(V16 v0, V16 v1, V16 v2, V16 v3,
                                         float* const dst[4]) noexcept {
  const V16 p = pair_sums16(v0, v1);  // [ab0, cd0, ab1, cd1]
  const V16 r = pair_sums16(v2, v3);  // [ab2, cd2, ab3, cd3]
  const V16 s =
      __builtin_shufflevector(p, r, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27) +
      __builtin_shufflevector(p, r, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
  const V16 t =
      s + __builtin_shufflevector(s, s, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const V16 u =
      t + __builtin_shufflevector(t, t, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
  *dst[0] = u[0];
  *dst[1] = u[4];
  *dst[2] = u[8];
  *dst[3] = u[12];
}

// Sum j of acc[j] to out[(j / c) * out_step + j % c].
template <int N>
VORLANE_AVX512 inline void store_sums(const V16 (&acc)[N], float* out, std::size_t out_step,
                                      int c) noexcept {
  float spare[3];
  for (int j = 0; j < N; j += 4) {
    float* dst[4];
    for (int m = 0; m < 4; ++m) {
      const int jm = j + m;
      dst[m] = jm < N ? out + static_cast<std::size_t>(jm / c) * out_step +
                            static_cast<std::size_t>(jm % c)
                      : &spare[m - 1];
    }
    reduce_four16(acc[j], acc[std::min(j + 1, N - 1)], acc[std::min(j + 2, N - 1)],
                  acc[std::min(j + 3, N - 1)], dst);
  }
}

struct Avx512Set {
  // Four frames of two channels: eight accumulators and the kernel. More
  // frames per pass run out of general registers for the input pointers and
  // measured no faster.
  static constexpr int kFrames = 4;

  template <int F, int C>
  VORLANE_AVX512 static void dots(const float* k, const float* x, std::size_t stride,
                                  std::size_t step, std::size_t taps, float* out,
                                  std::size_t out_step) noexcept {
    constexpr int N = F * C;
    V16 acc[N] = {};
    for (std::size_t i = 0; i < taps; i += 16) {
      const V16 kv = load16(k + i);
      for (int j = 0; j < N; ++j) {
        const float* xi = x + static_cast<std::size_t>(j / C) * step +
                          static_cast<std::size_t>(j % C) * stride + i;
        acc[j] += kv * load16(xi);
      }
    }
    store_sums(acc, out, out_step, C);
  }

  static constexpr int kFramesInterpolated = 4;

  template <int F, int C>
  VORLANE_AVX512 static void interpolated_dots(const CubicRows* rows, const float* const* x,
                                               std::size_t offset, std::size_t stride,
                                               std::size_t taps, float* out,
                                               std::size_t out_step) noexcept {
    constexpr int N = F * C;
    V16 acc[N] = {};
    for (std::size_t i = 0; i < taps; i += 16) {
      for (int f = 0; f < F; ++f) {
        const CubicRows& r = rows[f];
        const V16 kv = (r.w[0] * load16(r.row[0] + i) + r.w[1] * load16(r.row[1] + i)) +
                       (r.w[2] * load16(r.row[2] + i) + r.w[3] * load16(r.row[3] + i));
        for (int c = 0; c < C; ++c) {
          acc[f * C + c] += kv * load16(x[f] + offset + static_cast<std::size_t>(c) * stride + i);
        }
      }
    }
    store_sums(acc, out, out_step, C);
  }
};

VORLANE_AVX512 void convert_avx512(const SincRun& run) noexcept {
  convert_with<Avx512Set>(run);
}

#endif  // VORLANE_SINC_X86

// ---- choosing a set -------------------------------------------------------------------

struct Supported {
  std::array<SincIsa, 3> isas{};
  std::size_t count = 0;
};

const Supported& supported() noexcept {
  static const Supported s = [] {
    Supported r;
    r.isas[r.count++] = SincIsa::Portable;
#if VORLANE_SINC_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
      r.isas[r.count++] = SincIsa::Avx2;
    }
    if (__builtin_cpu_supports("avx512f")) {
      r.isas[r.count++] = SincIsa::Avx512;
    }
#endif
    return r;
  }();
  return s;
}

}  // namespace

void sinc_interpolate_kernel(const float* table, std::size_t taps, std::size_t oversampling,
                             std::uint64_t q, std::uint64_t frac, float* dst) noexcept {
  const CubicRows c = cubic_rows(table, taps, oversampling, q, frac);
  for (std::size_t k = 0; k < taps; ++k) {
    dst[k] = (c.w[0] * c.row[0][k] + c.w[1] * c.row[1][k]) +
             (c.w[2] * c.row[2][k] + c.w[3] * c.row[3][k]);
  }
}

std::span<const SincIsa> sinc_supported_isas() noexcept {
  const Supported& s = supported();
  return {s.isas.data(), s.count};
}

bool sinc_isa_supported(SincIsa isa) noexcept {
  const auto isas = sinc_supported_isas();
  return std::find(isas.begin(), isas.end(), isa) != isas.end();
}

SincIsa sinc_best_isa() noexcept {
  return sinc_supported_isas().back();
}

const char* sinc_isa_name(SincIsa isa) noexcept {
  switch (isa) {
    case SincIsa::Avx2:
      return "avx2";
    case SincIsa::Avx512:
      return "avx512";
    case SincIsa::Portable:
      break;
  }
  return "portable";
}

void sinc_convert(SincIsa isa, const SincRun& run) noexcept {
  switch (isa) {
#if VORLANE_SINC_X86
    case SincIsa::Avx2:
      convert_avx2(run);
      return;
    case SincIsa::Avx512:
      convert_avx512(run);
      return;
#endif
    default:
      convert_portable(run);
      return;
  }
}

}  // namespace vorlane::dsp
