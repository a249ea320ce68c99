#include "engine/mixer_thread.hpp"

// g++ 12 at -O3 reports the fields of the cycle's optional<LoopWrap> as
// maybe uninitialised after inlining, a known false positive of std::optional.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "dsp/numeric.hpp"
#include "dsp/soft_clip.hpp"
#include "media/mix_renderer.hpp"
#include "model/clip_render.hpp"

namespace vorlane::engine {
namespace {

float gain_factor(float db) noexcept {
  return dsp::db_to_gain(db);
}

// Samples of latency of one plug-in instance at `rate` Hz.
std::uint64_t plugin_latency_samples(const plugins::AuInstance& instance, std::uint32_t rate) {
  return dsp::saturate_round<std::uint64_t>(std::fmax(instance.latency_seconds, 0.0) *
                                            static_cast<double>(rate));
}

// Asks the registry for every enabled slot's instance; gives the sum of the
// latencies of those that exist.
std::uint64_t touch_plugins(plugins::AuInstanceRegistry* registry,
                            std::span<const dsp::AuPluginSlot> slots, std::uint32_t rate) {
  std::uint64_t total = 0;
  if (registry == nullptr) {
    return 0;
  }
  for (const dsp::AuPluginSlot& slot : slots) {
    if (!slot.enabled) {
      continue;
    }
    if (auto instance = registry->get_or_create_instance(slot)) {
      const std::uint64_t add = plugin_latency_samples(*instance, rate);
      total = total > UINT64_MAX - add ? UINT64_MAX : total + add;
    }
  }
  return total;
}

bool in_snapshot(const PlaybackSnapshot& snap, std::uint64_t id) noexcept {
  return std::any_of(snap.tracks.begin(), snap.tracks.end(),
                     [id](const model::Track& t) { return t.id == id; });
}

template <typename Map>
void erase_gone_tracks(Map& map, const PlaybackSnapshot& snap) {
  for (auto it = map.begin(); it != map.end();) {
    if (in_snapshot(snap, it->first)) {
      ++it;
    } else {
      it = map.erase(it);
    }
  }
}

// Calls `piece(position, offset, count)` for the pieces of one block that
// starts at `b`: one piece without looping, else pieces that wrap at the end
// of the loop range back to its start.
template <typename Piece>
void for_each_piece(std::uint64_t b, const std::optional<LoopWrap>& wrap, Piece&& piece) {
  if (!wrap) {
    piece(b, std::size_t{0}, kMixerBlockFrames);
    return;
  }
  std::uint64_t p = b;
  std::size_t o = 0;
  while (o < kMixerBlockFrames) {
    const std::uint64_t to_end = p < wrap->end ? wrap->end - p : 1;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kMixerBlockFrames - o, to_end));
    piece(p, o, n);
    o += n;
    p = p + n < wrap->end ? p + n : wrap->start;
  }
}

void publish_readings(EngineShared& shared, const dsp::MeterReadings& r,
                      std::span<const float> bands) noexcept {
  constexpr auto relaxed = std::memory_order_relaxed;
  for (std::size_t i = 0; i < kSpectrumBands && i < bands.size(); ++i) {
    shared.spectrum_bands[i].store(bands[i], relaxed);
  }
  for (std::size_t i = 0; i < kScopePoints; ++i) {
    shared.scope_points[i].store(r.scope_points[i], relaxed);
  }
  shared.short_term_lufs.store(r.short_term_lufs, relaxed);
  shared.integrated_lufs.store(r.integrated_lufs, relaxed);
  shared.true_peak_db.store(r.true_peak_db, relaxed);
  shared.true_peak_max_db.store(r.true_peak_max_db, relaxed);
  shared.correlation.store(r.correlation, relaxed);
  shared.track_gain_reduction_db.store(r.track_gain_reduction_db, relaxed);
  shared.master_gain_reduction_db.store(r.master_gain_reduction_db, relaxed);
  shared.limiter_gain_reduction_db.store(r.limiter_gain_reduction_db, relaxed);
  shared.latency_ms.store(r.latency_ms, relaxed);
}

// The readings an idle decay changes.
void publish_idle_readings(EngineShared& shared, const dsp::MeterReadings& r,
                           std::span<const float> bands) noexcept {
  constexpr auto relaxed = std::memory_order_relaxed;
  for (std::size_t i = 0; i < kSpectrumBands && i < bands.size(); ++i) {
    shared.spectrum_bands[i].store(bands[i], relaxed);
  }
  for (std::size_t i = 0; i < kScopePoints; ++i) {
    shared.scope_points[i].store(r.scope_points[i], relaxed);
  }
  shared.true_peak_db.store(r.true_peak_db, relaxed);
  shared.correlation.store(r.correlation, relaxed);
  shared.master_gain_reduction_db.store(0.0f, relaxed);
  shared.limiter_gain_reduction_db.store(0.0f, relaxed);
}

void reposition(MixerState& s, EngineShared& shared, std::uint64_t generation) noexcept {
  s.rendered_generation = generation;
  const std::uint64_t seek = shared.seek_position.load(std::memory_order_relaxed);
  s.block_position = seek;
  s.frame_position = static_cast<double>(seek);
  s.last_frame_position = seek;
  s.pending.clear();
  s.pending_head = 0;
  s.fade_remaining = kMixerFadeFrames;
  if (s.resampler) {
    dsp::resampler_reset(*s.resampler);
  }
  for (auto& [id, strip] : s.strips) {
    dsp::strip_reset(strip);
  }
  for (auto& [id, line] : s.pdc_lines) {
    dsp::pdc_reset(line);
  }
  dsp::master_bus_reset(s.master_bus);
}

struct CycleContext {
  const PlaybackSnapshot& snap;
  plugins::AuInstanceRegistry* registry;
  std::uint32_t rate;  // P
  std::optional<LoopWrap> wrap;
  float master_gain;
  std::uint64_t analysed_track;
  bool analyser_on_master;
};

// One 512-frame block at the project rate, appended to `pending` at the
// device rate.
void render_block(MixerState& s, const CycleContext& c) {
  const PlaybackSnapshot& snap = c.snap;
  const float rate = static_cast<float>(c.rate);
  const bool any_solo =
      std::any_of(snap.tracks.begin(), snap.tracks.end(), [](const auto& t) { return t.solo; });

  erase_gone_tracks(s.strips, snap);
  erase_gone_tracks(s.pdc_lines, snap);

  std::fill(s.sum_left.begin(), s.sum_left.end(), 0.0f);
  std::fill(s.sum_right.begin(), s.sum_right.end(), 0.0f);

  const std::uint64_t b =
      c.wrap && s.block_position >= c.wrap->end ? c.wrap->start : s.block_position;

  s.meters.set_rate(rate);

  // First pass: settings and latency of every track.
  s.track_latencies.clear();
  std::uint64_t max_latency = 0;
  for (const model::Track& track : snap.tracks) {
    auto it = s.strips.find(track.id);
    if (it == s.strips.end()) {
      it = s.strips.emplace(track.id, dsp::channel_strip_new(rate)).first;
    }
    dsp::ChannelStrip& strip = it->second;
    dsp::strip_set_noise_profile(strip, snap.noise_profile);
    dsp::strip_set_params(strip, rate, track.fx);
    std::uint64_t latency = dsp::strip_latency(strip);
    const bool audible = media::track_audible(track, any_solo);
    if (audible) {
      const std::uint64_t add = touch_plugins(c.registry, track.fx.au_plugins, c.rate);
      latency = latency > UINT64_MAX - add ? UINT64_MAX : latency + add;
      max_latency = std::max(max_latency, latency);
    }
    s.track_latencies.push_back(latency);
  }
  if (max_latency == 0 && !s.pdc_lines.empty()) {
    s.pdc_lines.clear();
  }

  // Second pass: the audible tracks into the master sums.
  const std::span<float> tl(s.track_left);
  const std::span<float> tr(s.track_right);
  float track_gr = 0.0f;
  for (std::size_t i = 0; i < snap.tracks.size(); ++i) {
    const model::Track& track = snap.tracks[i];
    if (!media::track_audible(track, any_solo)) {
      continue;
    }
    for_each_piece(b, c.wrap, [&](std::uint64_t p, std::size_t o, std::size_t n) {
      model::render_clip_block(track.clips, p, tl.subspan(o, n), tr.subspan(o, n));
    });
    dsp::ChannelStrip& strip = s.strips.find(track.id)->second;
    dsp::strip_process(strip, tl, tr);
    const bool analysed = track.id != 0 && track.id == c.analysed_track;
    if (analysed) {
      track_gr = dsp::strip_gain_reduction_db(strip);
    }
    touch_plugins(c.registry, track.fx.au_plugins, c.rate);
    if (max_latency > 0) {
      dsp::PdcDelayLine& line = s.pdc_lines[track.id];
      const std::uint64_t own = s.track_latencies[i];
      dsp::set_pdc_delay(line, own < max_latency ? max_latency - own : 0);
      dsp::pdc_process(line, tl, tr);
    }
    if (!track.volume_automation.empty()) {
      for_each_piece(b, c.wrap, [&](std::uint64_t p, std::size_t o, std::size_t n) {
        model::apply_volume_automation(track.volume_automation, p, tl.subspan(o, n),
                                       tr.subspan(o, n));
      });
    }
    if (analysed && !c.analyser_on_master) {
      s.meters.feed_track_spectrum(tl, tr);
    }
    const auto [lf, rf] = media::track_pan_factors(track.gain_db, track.pan);
    for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
      s.sum_left[j] += tl[j] * lf;
      s.sum_right[j] += tr[j] * rf;
    }
  }

  // Master chain.
  const std::span<float> ml(s.master_left);
  const std::span<float> mr(s.master_right);
  for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
    ml[j] = s.sum_left[j] * c.master_gain;
    mr[j] = s.sum_right[j] * c.master_gain;
  }
  dsp::master_bus_set_params(s.master_bus, rate, snap.master_fx);
  const std::uint64_t master_plugin_latency =
      touch_plugins(c.registry, snap.master_fx.au_plugins, c.rate);
  dsp::master_bus_process(s.master_bus, ml, mr);
  for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
    ml[j] = dsp::soft_clip(ml[j]);
    mr[j] = dsp::soft_clip(mr[j]);
  }

  // Meters see the stereo master, before any mono fold-down.
  const bool limiter_on = s.master_bus.limiter.settings.enabled;
  dsp::MeterBlock meter_block;
  meter_block.left = ml;
  meter_block.right = mr;
  meter_block.track_gain_reduction_db = track_gr;
  meter_block.master_gain_reduction_db = s.master_bus.compressor.gain_reduction_db;
  meter_block.limiter_gain_reduction_db =
      limiter_on ? s.master_bus.limiter.gain_reduction_db : 0.0f;
  meter_block.latency_ms =
      dsp::meter_latency_ms(master_plugin_latency, max_latency,
                            limiter_on ? dsp::master_bus_latency(s.master_bus) : 0, rate);
  s.meters.process_block(meter_block);  // feeds the master to the spectrum unless a track did

  if (snap.master_fx.mono_monitor) {
    for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
      const float m = (ml[j] + mr[j]) * 0.5f;
      ml[j] = m;
      mr[j] = m;
    }
  }

  const std::uint64_t next = b + kMixerBlockFrames;
  s.block_position = c.wrap && next >= c.wrap->end
                         ? c.wrap->start + (next - c.wrap->start) % c.wrap->length()
                         : next;

  if (!s.resampler) {
    for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
      s.pending.push_back({ml[j], mr[j]});
    }
    return;
  }
  for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
    s.interleaved[2 * j] = ml[j];
    s.interleaved[2 * j + 1] = mr[j];
  }
  dsp::resampler_process(*s.resampler, s.interleaved, s.converted);
  for (std::size_t j = 0; j + 1 < s.converted.size(); j += 2) {
    s.pending.push_back({s.converted[j], s.converted[j + 1]});
  }
}

MixerStep idle_pass(MixerState& s, EngineShared& shared) {
  if (s.meters_decayed) {
    return MixerStep::Idle;
  }
  const bool at_floor = s.meters.decay_idle();
  publish_idle_readings(shared, s.meters.readings(), s.meters.readings().spectrum_bands);
  if (at_floor) {
    s.meters_decayed = true;
    return MixerStep::Idle;
  }
  return MixerStep::Decaying;
}

}  // namespace

std::optional<LoopWrap> snapshot_wrap_range(const PlaybackSnapshot& snap) noexcept {
  if (snap.selection_loop_range.active) {
    return LoopWrap{snap.selection_loop_range.start, snap.selection_loop_range.end};
  }
  if (snap.loop_range && snap.loop_range->first < snap.loop_range->second) {
    return LoopWrap{snap.loop_range->first, snap.loop_range->second};
  }
  if (snap.end_frame > 0) {
    return LoopWrap{0, snap.end_frame};
  }
  return std::nullopt;
}

std::optional<std::uint64_t> playback_end_frame(const PlaybackSnapshot& snap,
                                                std::uint32_t rate) noexcept {
  if (snap.selection_loop_range.active) {
    return snap.selection_loop_range.end;
  }
  if (snap.end_frame > 0) {
    const std::uint64_t tail = rate / 6;
    return snap.end_frame > UINT64_MAX - tail ? UINT64_MAX : snap.end_frame + tail;
  }
  return std::nullopt;
}

MixerState::MixerState(std::uint32_t rate, std::uint64_t target_frames)
    : device_rate(dsp::floor_rate(rate)),
      target(target_frames),
      staging_size(output_ring_sizing(rate).staging),
      master_bus(dsp::master_bus_new(48000.0f)) {
  pending.reserve(4096);
  staging.reserve(staging_size);
  track_latencies.reserve(16);
  track_left.assign(kMixerBlockFrames, 0.0f);
  track_right.assign(kMixerBlockFrames, 0.0f);
  sum_left.assign(kMixerBlockFrames, 0.0f);
  sum_right.assign(kMixerBlockFrames, 0.0f);
  master_left.assign(kMixerBlockFrames, 0.0f);
  master_right.assign(kMixerBlockFrames, 0.0f);
  interleaved.assign(2 * kMixerBlockFrames, 0.0f);
  converted.reserve(4096);
}

MixerStep mixer_pass(MixerState& s, MixerLinks& links) {
  EngineShared& shared = links.shared;

  const std::uint64_t reset_count = shared.meter_reset_count.load(std::memory_order_acquire);
  if (reset_count != s.meter_reset_seen) {
    s.meter_reset_seen = reset_count;
    s.meters.reset();
    s.meters_decayed = false;
  }

  if (!shared.playing.load(std::memory_order_acquire)) {
    return idle_pass(s, shared);
  }

  const std::uint64_t generation = shared.generation.load(std::memory_order_acquire);
  if (generation != s.rendered_generation) {
    reposition(s, shared, generation);
  }

  const std::uint64_t queued = ring_queued(links.producer);
  const std::uint64_t free_slots = ring_free(links.producer);
  if (queued >= s.target || free_slots == 0) {
    return MixerStep::RingFull;
  }
  const std::size_t k =
      static_cast<std::size_t>(std::min<std::uint64_t>(s.staging_size, free_slots));

  const std::shared_ptr<const PlaybackSnapshot> snapshot = links.snapshot_lock.current();
  s.staging.clear();
  s.meters_decayed = false;
  if (!snapshot) {
    return MixerStep::RingFull;
  }
  const PlaybackSnapshot& snap = *snapshot;

  const std::uint32_t p_rate = dsp::floor_rate(snap.sample_rate);
  if (s.rates != std::pair{p_rate, s.device_rate}) {
    s.rates = {p_rate, s.device_rate};
    s.pending.clear();
    s.pending_head = 0;
    dsp::drop_resampler(s.resampler);
    if (p_rate != s.device_rate) {
      s.resampler.emplace(dsp::resampler_new(2, p_rate, s.device_rate, kMixerBlockFrames,
                                             dsp::ResamplerMode::Fast));
    }
  }

  CycleContext ctx{snap,
                   links.registry,
                   p_rate,
                   snap.loop_enabled ? snapshot_wrap_range(snap) : std::nullopt,
                   gain_factor(snap.master_gain_db),
                   shared.analysed_track_id.load(std::memory_order_relaxed),
                   shared.analyser_on_master.load(std::memory_order_relaxed)};

  while (s.pending_size() < k) {
    render_block(s, ctx);
  }

  const double step = static_cast<double>(p_rate) / static_cast<double>(s.device_rate);
  for (std::size_t i = 0; i < k; ++i) {
    StereoPair pair = s.pending[s.pending_head + i];
    float l = dsp::soft_clip(pair.left);
    float r = dsp::soft_clip(pair.right);
    if (s.fade_remaining > 0) {
      const float g =
          1.0f - static_cast<float>(s.fade_remaining) / static_cast<float>(kMixerFadeFrames);
      l *= g;
      r *= g;
      --s.fade_remaining;
    }
    // A position at or past the loop end (a seek there, or a loop range made
    // shorter) starts over at the loop start, exactly as the block position
    // does, so the published position stays on the audio being heard.
    if (ctx.wrap && s.frame_position >= static_cast<double>(ctx.wrap->end)) {
      s.frame_position = static_cast<double>(ctx.wrap->start);
    }
    s.last_frame_position = dsp::saturate_cast<std::uint64_t>(std::floor(s.frame_position));
    s.staging.push_back({s.last_frame_position, s.rendered_generation, l, r});
    s.frame_position += step;
    if (ctx.wrap && s.frame_position >= static_cast<double>(ctx.wrap->end)) {
      s.frame_position = static_cast<double>(ctx.wrap->start) +
                         std::fmod(s.frame_position - static_cast<double>(ctx.wrap->start),
                                   static_cast<double>(ctx.wrap->length()));
    }
  }
  // Drop the staged pairs from the front of the queue (no allocation).
  const std::size_t left_over = s.pending_size() - k;
  std::copy(s.pending.begin() + static_cast<std::ptrdiff_t>(s.pending_head + k), s.pending.end(),
            s.pending.begin());
  s.pending.resize(left_over);
  s.pending_head = 0;

  publish_readings(shared, s.meters.readings(), s.meters.readings().spectrum_bands);
  ring_push_slice(links.producer, std::span<const RingFrame>(s.staging));

  if (!ctx.wrap) {
    if (const auto end = playback_end_frame(snap, p_rate); end && s.last_frame_position >= *end) {
      const std::uint64_t playhead =
          snap.selection_loop_range.active ? snap.selection_loop_range.end : snap.end_frame;
      shared.playhead.store(playhead, std::memory_order_relaxed);
      shared.playing.store(false, std::memory_order_release);
    }
  }
  return MixerStep::Filled;
}

void run_mixer_loop(MixerState& state, MixerLinks& links) {
  EngineShared& shared = links.shared;
  while (!shared.stop.load(std::memory_order_acquire)) {
    switch (mixer_pass(state, links)) {
      case MixerStep::Filled:
        break;
      case MixerStep::RingFull:
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        break;
      case MixerStep::Decaying:
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        break;
      case MixerStep::Idle: {
        std::unique_lock lock(shared.wake_lock);
        if (!shared.playing.load(std::memory_order_acquire) &&
            !shared.stop.load(std::memory_order_acquire) &&
            shared.meter_reset_count.load(std::memory_order_acquire) == state.meter_reset_seen) {
          shared.wake.wait_for(lock, std::chrono::seconds(1));
        }
        break;
      }
    }
  }
  ring_release(links.producer);
}

void mixer_thread_main(MixerThreadArgs args) {
  if (!args.shared || !args.snapshot_lock) {
    ring_release(args.producer);
    return;
  }
  MixerState state(args.device_rate, args.target);
  MixerLinks links{*args.shared, *args.snapshot_lock, args.registry.get(), args.producer};
  run_mixer_loop(state, links);
}

}  // namespace vorlane::engine
