#pragma once
// Inner loops of the sinc converter (`SincConverter`), one set per
// instruction set, the best one chosen once per process from the CPU.
//
// Design notes:
// - Every set computes each output sample with the same arithmetic: 16
//   partial sums (tap k goes to sum k mod 16), each product rounded to float
//   and then added in tap order, the 16 sums then added in one fixed order.
//   A wider vector only advances more of those sums per instruction, so every
//   set gives the portable set's output bit for bit, on any machine. Fused
//   multiply-add is left out on purpose: it rounds once where the portable
//   loop rounds twice (the output would move by up to 2e-7), and it measured
//   no faster here: the loop waits on loads more than on arithmetic. The file
//   is built with -ffp-contract=off so that the compiler cannot fuse either.
// - The portable set is plain four-lane vectors (SSE2 on x86-64) and runs
//   everywhere; the AVX2 and AVX-512 sets exist on x86-64 only, compiled for
//   their instruction set function by function, and are chosen once from the
//   CPU (never from the build machine's flags).
// - A set converts all output frames of one step in one call. With a kernel
//   per phase it takes the frames of one phase together (they lie exactly P
//   input frames apart), so one kernel load serves several frames and both
//   channels. Without one (rate pairs with thousands of phases) it
//   interpolates each frame's kernel on the way into the sums, several frames
//   side by side.
// - No allocation and no locks: the mixer runs this in its real-time pass.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlane::dsp {

/// Instruction sets with an inner loop of their own.
enum class SincIsa : std::uint8_t { Portable, Avx2, Avx512 };

/// One step's output frames, as the converter's state gives them.
struct SincRun {
  const float* history = nullptr;  // planar: channel c starts at history + c * stride
  std::size_t stride = 0;          // floats from one channel's history to the next
  std::size_t channels = 1;
  std::size_t taps = 0;    // kernel length, a multiple of 16
  std::size_t first = 0;   // history index of output frame 0's first tap
  std::uint64_t frac = 0;  // output frame 0's phase, in 1/q of an input frame
  std::uint64_t p = 1;     // each output frame lies p/q input frames after the one before
  std::uint64_t q = 1;
  std::size_t frames = 0;                // output frames to make
  const float* phase_kernels = nullptr;  // q rows of `taps`, or null: interpolate each
  const float* table = nullptr;          // sub-phase rows -1 .. oversampling + 1
  std::size_t oversampling = 1;
  float* scratch = nullptr;  // `taps` floats for one interpolated kernel
  float* out = nullptr;      // frames * channels, interleaved
};

/// The best set this CPU runs, found on first use.
SincIsa sinc_best_isa() noexcept;
/// Whether this CPU (and build) runs `isa`.
bool sinc_isa_supported(SincIsa isa) noexcept;
/// Every set this CPU runs, portable first.
std::span<const SincIsa> sinc_supported_isas() noexcept;
/// Name for logs and benchmarks: "portable", "avx2", "avx512".
const char* sinc_isa_name(SincIsa isa) noexcept;

/// Makes `run.frames` output frames with the loop of `isa`, which must be
/// supported.
void sinc_convert(SincIsa isa, const SincRun& run) noexcept;

/// The kernel of phase `frac` (in 1/q of an input frame): cubic
/// interpolation between the table's sub-phase rows. Portable; every set's
/// own interpolation gives the same values.
void sinc_interpolate_kernel(const float* table, std::size_t taps, std::size_t oversampling,
                             std::uint64_t q, std::uint64_t frac, float* dst) noexcept;

}  // namespace vorlane::dsp
