#include "dsp/stereo_reverb.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/line_room.hpp"
#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

constexpr std::array<float, StereoReverb::kCombs> kCombTunings = {1116, 1188, 1277, 1356,
                                                                  1422, 1491, 1557, 1617};
constexpr std::array<float, StereoReverb::kAllpasses> kAllpassTunings = {556, 441, 341, 225};

struct LineLengths {
  std::array<std::uint64_t, StereoReverb::kCombs> combs_left, combs_right;
  std::array<std::uint64_t, StereoReverb::kAllpasses> allpasses_left, allpasses_right;
  std::uint64_t pre_delay;
};

LineLengths line_lengths(float rate) noexcept {
  LineLengths n{};
  const float scale = rate / 44100.0f;
  const std::uint64_t spread =
      std::max<std::uint64_t>(1, saturate_round<std::uint64_t>(23.0f * scale));
  for (std::size_t i = 0; i < StereoReverb::kCombs; ++i) {
    const std::uint64_t base = saturate_round<std::uint64_t>(kCombTunings[i] * scale);
    n.combs_left[i] = std::max<std::uint64_t>(base, 16);
    n.combs_right[i] = std::max<std::uint64_t>(base + spread, 16);
  }
  for (std::size_t i = 0; i < StereoReverb::kAllpasses; ++i) {
    const std::uint64_t base = saturate_round<std::uint64_t>(kAllpassTunings[i] * scale);
    n.allpasses_left[i] = std::max<std::uint64_t>(base, 8);
    n.allpasses_right[i] = std::max<std::uint64_t>(base + spread, 8);
  }
  n.pre_delay = std::max<std::uint64_t>(saturate_cast<std::uint64_t>(std::ceil(0.11f * rate)), 64);
  return n;
}

// Every line of the reverb as zeros of its length for `rate`; lines reserved
// before (reverb_reserve) are reused without allocating.
void rebuild(StereoReverb& r, float rate) {
  const LineLengths n = line_lengths(rate);
  r.combs_left.resize(StereoReverb::kCombs);
  r.combs_right.resize(StereoReverb::kCombs);
  for (std::size_t i = 0; i < StereoReverb::kCombs; ++i) {
    for (auto [comb, length] : {std::pair{&r.combs_left[i], n.combs_left[i]},
                                std::pair{&r.combs_right[i], n.combs_right[i]}}) {
      comb->line.assign(length, 0.0f);
      comb->index = 0;
      comb->store = 0.0f;
    }
  }
  r.allpasses_left.resize(StereoReverb::kAllpasses);
  r.allpasses_right.resize(StereoReverb::kAllpasses);
  for (std::size_t i = 0; i < StereoReverb::kAllpasses; ++i) {
    r.allpasses_left[i].index = 0;
    r.allpasses_left[i].line.assign(n.allpasses_left[i], 0.0f);
    r.allpasses_right[i].index = 0;
    r.allpasses_right[i].line.assign(n.allpasses_right[i], 0.0f);
  }
  r.pre_delay.assign(n.pre_delay, 0.0f);
  r.pre_delay_index = 0;
}

// The eight combs of one channel over a run of input samples, all eight
// advanced per sample: each comb does exactly the steps it would do alone,
// and the outputs are added in comb order into acc (which starts at 0), so
// the numbers are those of running the combs one after another; the eight
// independent damping recursions just overlap in the processor.
void comb_bank_run(std::vector<ReverbComb>& bank, const float* in, float* acc, std::size_t m,
                   float damp, float feedback) noexcept {
  constexpr std::size_t kCombs = StereoReverb::kCombs;
  float* line[kCombs];
  std::size_t len[kCombs];
  std::size_t idx[kCombs];
  float store[kCombs];
  for (std::size_t c = 0; c < kCombs; ++c) {
    line[c] = bank[c].line.data();
    len[c] = bank[c].line.size();
    idx[c] = static_cast<std::size_t>(bank[c].index);
    store[c] = bank[c].store;
  }
  const float undamped = 1.0f - damp;
  for (std::size_t i = 0; i < m; ++i) {
    const float x = in[i];
    float sum = 0.0f;
    for (std::size_t c = 0; c < kCombs; ++c) {
      const float o = line[c][idx[c]];
      store[c] = flush_tiny(store[c] * damp + o * undamped);
      line[c][idx[c]] = store[c] * feedback + x;
      idx[c] = idx[c] + 1 == len[c] ? 0 : idx[c] + 1;
      sum += o;
    }
    acc[i] = sum;
  }
  for (std::size_t c = 0; c < kCombs; ++c) {
    bank[c].index = idx[c];
    bank[c].store = store[c];
  }
}

// One allpass over a run, in place.
void allpass_run(ReverbAllpass& a, float* io, std::size_t m) noexcept {
  float* line = a.line.data();
  const std::size_t len = a.line.size();
  std::size_t idx = static_cast<std::size_t>(a.index);
  for (std::size_t i = 0; i < m; ++i) {
    const float in = io[i];
    const float b = line[idx];
    line[idx] = flush_tiny(b * 0.5f + in);
    idx = idx + 1 == len ? 0 : idx + 1;
    io[i] = b - in;
  }
  a.index = idx;
}

}  // namespace

bool reverb_built(const StereoReverb& r) noexcept {
  return !r.combs_left.empty() && !r.combs_left[0].line.empty();
}

void reverb_reserve(StereoReverb& r, float rate) {
  const LineLengths n = line_lengths(floor_rate(rate));
  r.combs_left.resize(StereoReverb::kCombs);
  r.combs_right.resize(StereoReverb::kCombs);
  for (std::size_t i = 0; i < StereoReverb::kCombs; ++i) {
    reserve_written(r.combs_left[i].line, n.combs_left[i]);
    reserve_written(r.combs_right[i].line, n.combs_right[i]);
  }
  r.allpasses_left.resize(StereoReverb::kAllpasses);
  r.allpasses_right.resize(StereoReverb::kAllpasses);
  for (std::size_t i = 0; i < StereoReverb::kAllpasses; ++i) {
    reserve_written(r.allpasses_left[i].line, n.allpasses_left[i]);
    reserve_written(r.allpasses_right[i].line, n.allpasses_right[i]);
  }
  reserve_written(r.pre_delay, n.pre_delay);
}

StereoReverb stereo_reverb_new(float rate) {
  StereoReverb r;
  r.rate = floor_rate(rate);
  ReverbConfig start;  // the record's defaults are the starting settings
  reverb_set_params(r, rate, start);
  return r;
}

void reverb_set_params(StereoReverb& r, float rate, const ReverbConfig& config) {
  const float rr = floor_rate(rate);
  r.rate = rr;
  r.settings = config;
  if (!config.enabled) {
    return;  // the filters keep their contents for when it is switched on again
  }
  // Compared with the rate the lines were built for rather than the last rate
  // seen: a rate change while the reverb was off must still retune it.
  if (std::fabs(r.line_rate - rr) <= 0.5f && reverb_built(r)) {
    return;
  }
  r.line_rate = rr;
  rebuild(r, rr);
}

void reverb_process(StereoReverb& r, std::span<float> left, std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  if (!r.settings.enabled || !reverb_built(r) || n == 0) {
    return;
  }
  const ReverbConfig& s = r.settings;
  const float feedback = fclamp(0.7f + 0.28f * fclamp(s.room_size, 0.1f, 0.96f), 0.7f, 0.98f);
  const float damp = fclamp(0.52f * fclamp(s.damping, 0.0f, 1.0f), 0.0f, 0.55f);
  const float w = fclamp(s.width, 0.0f, 1.0f);
  const float m = fclamp(s.mix, 0.0f, 1.0f);
  const float wet1 = m * (0.5f * w + 0.5f);
  const float wet2 = m * 0.5f * (1.0f - w);
  const float dry = 1.0f - 0.45f * m;
  const std::uint64_t pre_len = r.pre_delay.size();
  const std::uint64_t pre = std::min<std::uint64_t>(
      saturate_round<std::uint64_t>(fclamp(s.pre_delay_ms, 0.0f, 80.0f) * 0.001f * r.rate),
      pre_len - 1);
  float* pd = r.pre_delay.data();
  std::uint64_t pi = r.pre_delay_index;
  // The read position trails the write position by `pre`, kept in step
  // instead of taking a remainder per sample.
  std::uint64_t pre_read = (pre_len + pi - pre) % pre_len;
  // Runs of frames, each filter group over the whole run in turn: the combs
  // are parallel and the allpasses in series, so this adds the same numbers
  // in the same order as going frame by frame.
  constexpr std::size_t kRun = 256;
  float in[kRun];
  float acc_l[kRun];
  float acc_r[kRun];
  for (std::size_t start = 0; start < n; start += kRun) {
    const std::size_t m = std::min(kRun, n - start);
    float* xl = left.data() + start;
    float* xr = right.data() + start;
    for (std::size_t i = 0; i < m; ++i) {
      float input = (xl[i] + xr[i]) * 0.018f;
      if (pre > 0) {
        const float out = pd[pre_read];
        pd[pi] = input;
        pi = pi + 1 == pre_len ? 0 : pi + 1;
        pre_read = pre_read + 1 == pre_len ? 0 : pre_read + 1;
        input = out;
      }
      in[i] = input;
    }
    comb_bank_run(r.combs_left, in, acc_l, m, damp, feedback);
    comb_bank_run(r.combs_right, in, acc_r, m, damp, feedback);
    for (std::size_t a = 0; a < StereoReverb::kAllpasses; ++a) {
      allpass_run(r.allpasses_left[a], acc_l, m);
      allpass_run(r.allpasses_right[a], acc_r, m);
    }
    for (std::size_t i = 0; i < m; ++i) {
      const float l0 = xl[i];
      const float r0 = xr[i];
      xl[i] = wet1 * acc_l[i] + dry * l0 + wet2 * acc_r[i];
      xr[i] = wet1 * acc_r[i] + dry * r0 + wet2 * acc_l[i];
    }
  }
  r.pre_delay_index = pi;
}

void reverb_reset(StereoReverb& r) noexcept {
  for (auto* bank : {&r.combs_left, &r.combs_right}) {
    for (ReverbComb& c : *bank) {
      std::fill(c.line.begin(), c.line.end(), 0.0f);
      c.index = 0;
      c.store = 0.0f;
    }
  }
  for (auto* bank : {&r.allpasses_left, &r.allpasses_right}) {
    for (ReverbAllpass& a : *bank) {
      std::fill(a.line.begin(), a.line.end(), 0.0f);
      a.index = 0;
    }
  }
  std::fill(r.pre_delay.begin(), r.pre_delay.end(), 0.0f);
  r.pre_delay_index = 0;
}

}  // namespace vorlane::dsp
