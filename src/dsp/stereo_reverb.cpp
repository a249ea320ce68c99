#include "dsp/stereo_reverb.hpp"

#include <algorithm>
#include <cmath>

#include "dsp/numeric.hpp"

namespace vorlane::dsp {
namespace {

constexpr std::array<float, StereoReverb::kCombs> kCombTunings = {1116, 1188, 1277, 1356,
                                                                  1422, 1491, 1557, 1617};
constexpr std::array<float, StereoReverb::kAllpasses> kAllpassTunings = {556, 441, 341, 225};

void rebuild(StereoReverb& r, float rate) {
  const float scale = rate / 44100.0f;
  const std::uint64_t spread =
      std::max<std::uint64_t>(1, saturate_round<std::uint64_t>(23.0f * scale));
  r.combs_left.assign(StereoReverb::kCombs, {});
  r.combs_right.assign(StereoReverb::kCombs, {});
  for (std::size_t i = 0; i < StereoReverb::kCombs; ++i) {
    const std::uint64_t base = saturate_round<std::uint64_t>(kCombTunings[i] * scale);
    r.combs_left[i].line.assign(std::max<std::uint64_t>(base, 16), 0.0f);
    r.combs_right[i].line.assign(std::max<std::uint64_t>(base + spread, 16), 0.0f);
  }
  r.allpasses_left.assign(StereoReverb::kAllpasses, {});
  r.allpasses_right.assign(StereoReverb::kAllpasses, {});
  for (std::size_t i = 0; i < StereoReverb::kAllpasses; ++i) {
    const std::uint64_t base = saturate_round<std::uint64_t>(kAllpassTunings[i] * scale);
    r.allpasses_left[i].line.assign(std::max<std::uint64_t>(base, 8), 0.0f);
    r.allpasses_right[i].line.assign(std::max<std::uint64_t>(base + spread, 8), 0.0f);
  }
  r.pre_delay.assign(
      std::max<std::uint64_t>(saturate_cast<std::uint64_t>(std::ceil(0.11f * rate)), 64), 0.0f);
  r.pre_delay_index = 0;
}

inline float comb_tick(ReverbComb& c, float input, float damp, float feedback) noexcept {
  const float o = c.line[c.index];
  c.store = flush_tiny(c.store * damp + o * (1.0f - damp));
  c.line[c.index] = c.store * feedback + input;
  if (++c.index == c.line.size()) {
    c.index = 0;
  }
  return o;
}

inline float allpass_tick(ReverbAllpass& a, float in) noexcept {
  const float b = a.line[a.index];
  a.line[a.index] = flush_tiny(b * 0.5f + in);
  if (++a.index == a.line.size()) {
    a.index = 0;
  }
  return b - in;
}

}  // namespace

StereoReverb stereo_reverb_new(float rate) {
  StereoReverb r;
  r.rate = std::fmax(rate, 8000.0f);
  ReverbConfig start;  // the record's defaults are the starting settings
  reverb_set_params(r, rate, start);
  return r;
}

void reverb_set_params(StereoReverb& r, float rate, const ReverbConfig& config) {
  const float rr = std::fmax(rate, 8000.0f);
  r.rate = rr;
  r.settings = config;
  if (!config.enabled) {
    return;  // the filters keep their contents for when it is switched on again
  }
  // Compared with the rate the lines were built for rather than the last rate
  // seen: a rate change while the reverb was off must still retune it.
  if (std::fabs(r.line_rate - rr) <= 0.5f && !r.combs_left.empty()) {
    return;
  }
  r.line_rate = rr;
  rebuild(r, rr);
}

void reverb_process(StereoReverb& r, std::span<float> left, std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  if (!r.settings.enabled || r.combs_left.empty() || n == 0) {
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
  for (std::size_t i = 0; i < n; ++i) {
    const float xl = left[i];
    const float xr = right[i];
    float input = (xl + xr) * 0.018f;
    if (pre > 0) {
      const float out = pd[(pre_len + pi - pre) % pre_len];
      pd[pi] = input;
      pi = pi + 1 == pre_len ? 0 : pi + 1;
      input = out;
    }
    float acc_l = 0.0f;
    float acc_r = 0.0f;
    for (std::size_t c = 0; c < StereoReverb::kCombs; ++c) {
      acc_l += comb_tick(r.combs_left[c], input, damp, feedback);
      acc_r += comb_tick(r.combs_right[c], input, damp, feedback);
    }
    for (std::size_t a = 0; a < StereoReverb::kAllpasses; ++a) {
      acc_l = allpass_tick(r.allpasses_left[a], acc_l);
      acc_r = allpass_tick(r.allpasses_right[a], acc_r);
    }
    left[i] = wet1 * acc_l + dry * xl + wet2 * acc_r;
    right[i] = wet1 * acc_r + dry * xr + wet2 * acc_l;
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
