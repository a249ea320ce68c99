#pragma once
// The project's one FFT layer, over FFTW3 single precision.
//
// Design notes:
// - Plans are cached per (length, kind) behind one mutex: the FFTW planner is
//   not thread-safe, and strips are built on the mixer thread and on job
//   threads at once. Planning uses FFTW_ESTIMATE so results never depend on
//   timing measurements.
// - Getting a plan (every RealFft and ComplexFft made) locks that mutex, which
//   a real-time thread must not: each blocking lock is told to the installed
//   `PlannerLockNote`, through which the real-time guard (core, above this
//   library) counts it like a lock of its own mutexes.
// - Execution uses FFTW's new-array calls on the caller's own buffers, which
//   must come from FftBuffer (SIMD-aligned), so any number of threads may run
//   the same plan at once without locking.
// - Transforms are unnormalised both ways: forward then inverse scales by n.
// - Plans are out-of-place: input and output buffers must differ.
// - Getting a plan may allocate (first use of a length); executing never does.

#include <complex>
#include <cstddef>
#include <span>

namespace vorlane::dsp {

/// SIMD-aligned, zero-initialised buffer of T (float or std::complex<float>).
template <typename T>
class FftBuffer {
 public:
  FftBuffer() = default;
  explicit FftBuffer(std::size_t n);
  ~FftBuffer();
  FftBuffer(FftBuffer&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
  }
  FftBuffer& operator=(FftBuffer&& o) noexcept;
  FftBuffer(const FftBuffer& o);
  FftBuffer& operator=(const FftBuffer& o);

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  std::span<T> span() noexcept { return {data_, size_}; }
  std::span<const T> span() const noexcept { return {data_, size_}; }
  void fill_zero() noexcept;

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

using Complex = std::complex<float>;

/// Told of every blocking lock of the planner's mutex.
using PlannerLockNote = void (*)() noexcept;

/// Installs `note` (null: none, the default). Any thread.
void set_planner_lock_note(PlannerLockNote note) noexcept;

/// Real-input forward transform of length n: n floats in, n/2+1 bins out.
class RealFft {
 public:
  /// Gets (or creates) the cached plans for length n (n >= 1). May allocate.
  explicit RealFft(std::size_t n);
  std::size_t size() const noexcept { return n_; }
  std::size_t bins() const noexcept { return n_ / 2 + 1; }
  /// in: n floats; out: n/2+1 bins. Both from FftBuffer. Never allocates.
  void forward(const float* in, Complex* out) const noexcept;
  /// in: n/2+1 bins (overwritten: FFTW's complex-to-real destroys its input);
  /// out: n floats, scaled by n. Never allocates.
  void inverse(Complex* in, float* out) const noexcept;

 private:
  std::size_t n_;
  void* fwd_;
  void* inv_;
};

/// Complex transform of length n.
class ComplexFft {
 public:
  explicit ComplexFft(std::size_t n);
  std::size_t size() const noexcept { return n_; }
  void forward(const Complex* in, Complex* out) const noexcept;
  void inverse(const Complex* in, Complex* out) const noexcept;

 private:
  std::size_t n_;
  void* fwd_;
  void* inv_;
};

}  // namespace vorlane::dsp
