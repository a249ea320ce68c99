/*
 * Keeps one process-wide cache of FFTW single-precision plans, keyed by kind and length. Plans are
 * created on first request under a mutex and never freed. RealFft and ComplexFft fetch their plans
 * in the constructor, then only execute them on caller buffers without locking. FftBuffer owns
 * fftwf_malloc'd, zero-filled storage with deep copies and pointer-stealing moves.
 */
#include "dsp/fft.hpp"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <tuple>

namespace vorlane::dsp {

namespace {

enum class PlanKind { RealForward, RealInverse, ComplexForward, ComplexInverse };

// Never deleted, so the mutex stays usable while static objects are destroyed.
std::mutex& planner_mutex() {
  static auto* m = new std::mutex();
  return *m;
}

std::atomic<PlannerLockNote> g_planner_lock_note{nullptr};

// Plans live for the whole process; they are never destroyed, so references
// handed out stay valid.
std::map<std::tuple<PlanKind, std::size_t>, fftwf_plan>& plan_cache() {
  // Never destroyed: plans must outlive every static object that may use them.
  static auto* cache = new std::map<std::tuple<PlanKind, std::size_t>, fftwf_plan>();
  return *cache;
}

fftwf_plan make_plan(PlanKind kind, std::size_t n) {
  const int len = static_cast<int>(n);
  // Planning with aligned scratch arrays fixes the alignment the plan expects;
  // FftBuffer allocates with fftwf_malloc, which gives the same alignment.
  float* r = fftwf_alloc_real(2 * (n / 2 + 1) + 2 * n);
  fftwf_complex* c = fftwf_alloc_complex(n + 1);
  fftwf_complex* c2 = fftwf_alloc_complex(n + 1);
  if (r == nullptr || c == nullptr || c2 == nullptr) {
    fftwf_free(r);
    fftwf_free(c);
    fftwf_free(c2);
    throw std::bad_alloc();
  }
  fftwf_plan p = nullptr;
  const unsigned flags = FFTW_ESTIMATE;
  switch (kind) {
    case PlanKind::RealForward:
      p = fftwf_plan_dft_r2c_1d(len, r, c, flags);
      break;
    case PlanKind::RealInverse:
      p = fftwf_plan_dft_c2r_1d(len, c, r, flags);
      break;
    case PlanKind::ComplexForward:
      p = fftwf_plan_dft_1d(len, c, c2, FFTW_FORWARD, flags);
      break;
    case PlanKind::ComplexInverse:
      p = fftwf_plan_dft_1d(len, c, c2, FFTW_BACKWARD, flags);
      break;
  }
  fftwf_free(r);
  fftwf_free(c);
  fftwf_free(c2);
  // A null plan is reported as bad_alloc and nothing is cached, so a later request for that kind
  // and length plans again.
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

fftwf_plan get_plan(PlanKind kind, std::size_t n) {
  // The note runs before every lock attempt, cache hits included, and outside the mutex. This
  // acquire load pairs with the release store in set_planner_lock_note.
  if (const PlannerLockNote note = g_planner_lock_note.load(std::memory_order_acquire)) {
    note();
  }
  std::lock_guard lock(planner_mutex());
  auto& cache = plan_cache();
  const auto key = std::make_tuple(kind, n);
  if (auto it = cache.find(key); it != cache.end()) {
    return it->second;
  }
  // If make_plan throws here, lock_guard still releases the mutex during unwinding.
  fftwf_plan p = make_plan(kind, n);
  cache.emplace(key, p);
  return p;
}

}  // namespace

void set_planner_lock_note(PlannerLockNote note) noexcept {
  g_planner_lock_note.store(note, std::memory_order_release);
}

template <typename T>
FftBuffer<T>::FftBuffer(std::size_t n) : size_(n) {
  // A zero-length buffer allocates nothing and keeps a null data pointer.
  if (n == 0) {
    return;
  }
  data_ = static_cast<T*>(fftwf_malloc(n * sizeof(T)));
  if (data_ == nullptr) {
    throw std::bad_alloc();
  }
  fill_zero();
}

template <typename T>
FftBuffer<T>::~FftBuffer() {
  fftwf_free(data_);
}

template <typename T>
FftBuffer<T>& FftBuffer<T>::operator=(FftBuffer&& o) noexcept {
  if (this != &o) {
    // The old storage is freed before o's pointer is taken; o is left owning nothing.
    fftwf_free(data_);
    data_ = o.data_;
    size_ = o.size_;
    o.data_ = nullptr;
    o.size_ = 0;
  }
  return *this;
}

template <typename T>
FftBuffer<T>::FftBuffer(const FftBuffer& o) : FftBuffer(o.size_) {
  if (size_ != 0) {
    std::memcpy(data_, o.data_, size_ * sizeof(T));
  }
}

template <typename T>
FftBuffer<T>& FftBuffer<T>::operator=(const FftBuffer& o) {
  if (this != &o) {
    // Copying into a temporary first leaves *this unchanged if that allocation throws.
    FftBuffer tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

template <typename T>
void FftBuffer<T>::fill_zero() noexcept {
  if (size_ != 0) {
    std::memset(static_cast<void*>(data_), 0, size_ * sizeof(T));
  }
}

// The member definitions live in this file, so only these two element types can be used.
template class FftBuffer<float>;
template class FftBuffer<Complex>;

// n_ is declared before fwd_ and inv_, so the clamped length is set before the plans are fetched;
// a request for 0 gets length 1.
RealFft::RealFft(std::size_t n)
    : n_(std::max<std::size_t>(n, 1)),
      fwd_(get_plan(PlanKind::RealForward, n_)),
      inv_(get_plan(PlanKind::RealInverse, n_)) {}

void RealFft::forward(const float* in, Complex* out) const noexcept {
  // std::complex<float> is layout-compatible with float[2], which allows the cast to
  // fftwf_complex; const_cast only meets FFTW's non-const parameter.
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(fwd_), const_cast<float*>(in),
                        reinterpret_cast<fftwf_complex*>(out));
}

void RealFft::inverse(Complex* in, float* out) const noexcept {
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inv_), reinterpret_cast<fftwf_complex*>(in), out);
}

ComplexFft::ComplexFft(std::size_t n)
    : n_(std::max<std::size_t>(n, 1)),
      fwd_(get_plan(PlanKind::ComplexForward, n_)),
      inv_(get_plan(PlanKind::ComplexInverse, n_)) {}

void ComplexFft::forward(const Complex* in, Complex* out) const noexcept {
  fftwf_execute_dft(static_cast<fftwf_plan>(fwd_),
                    reinterpret_cast<fftwf_complex*>(const_cast<Complex*>(in)),
                    reinterpret_cast<fftwf_complex*>(out));
}

void ComplexFft::inverse(const Complex* in, Complex* out) const noexcept {
  fftwf_execute_dft(static_cast<fftwf_plan>(inv_),
                    reinterpret_cast<fftwf_complex*>(const_cast<Complex*>(in)),
                    reinterpret_cast<fftwf_complex*>(out));
}

}  // namespace vorlane::dsp
