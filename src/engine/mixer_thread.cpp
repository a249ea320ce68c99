#include "engine/mixer_thread.hpp"

// Index: plug-in latencies; track pieces of a looping block; publishing the
// meters; reposition; one block (processors, first pass, the tracks in
// parallel, sums, master chain, conversion); idle pass; ranges; state; one
// pass; the loop.

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/realtime_guard.hpp"
#include "dsp/numeric.hpp"
#include "dsp/soft_clip.hpp"
#include "engine/clip_read_ahead.hpp"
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

// The sum of the latencies of every enabled slot's instance in the
// registry's published view (a slot without an instance adds nothing). The
// instances are made and their states applied on the UI thread.
std::uint64_t plugin_latency(const plugins::AuInstanceRegistry::InstanceView* view,
                             std::span<const dsp::AuPluginSlot> slots, std::uint32_t rate) {
  std::uint64_t total = 0;
  if (view == nullptr) {
    return 0;
  }
  for (const dsp::AuPluginSlot& slot : slots) {
    if (!slot.enabled) {
      continue;
    }
    if (const auto it = view->find(slot.id); it != view->end() && it->second) {
      const std::uint64_t add = plugin_latency_samples(*it->second, rate);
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
// starts at `block_start`: one piece without looping, else pieces that wrap at the end
// of the loop range back to its start.
template <typename Piece>
void for_each_piece(std::uint64_t block_start, const LoopWrap* wrap, Piece&& piece) {
  if (wrap == nullptr) {
    piece(block_start, std::size_t{0}, kMixerBlockFrames);
    return;
  }
  std::uint64_t position = block_start;
  std::size_t offset = 0;
  while (offset < kMixerBlockFrames) {
    const std::uint64_t to_end = position < wrap->end ? wrap->end - position : 1;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kMixerBlockFrames - offset, to_end));
    piece(position, offset, count);
    offset += count;
    position = position + count < wrap->end ? position + count : wrap->start;
  }
}

// The readings that both the playing and the idle publications carry.
void publish_bands_and_scope(EngineShared& shared, const dsp::MeterReadings& r,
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
}

void publish_readings(EngineShared& shared, const dsp::MeterReadings& r,
                      std::span<const float> bands) noexcept {
  constexpr auto relaxed = std::memory_order_relaxed;
  publish_bands_and_scope(shared, r, bands);
  shared.short_term_lufs.store(r.short_term_lufs, relaxed);
  shared.integrated_lufs.store(r.integrated_lufs, relaxed);
  shared.true_peak_max_db.store(r.true_peak_max_db, relaxed);
  shared.track_gain_reduction_db.store(r.track_gain_reduction_db, relaxed);
  shared.master_gain_reduction_db.store(r.master_gain_reduction_db, relaxed);
  shared.limiter_gain_reduction_db.store(r.limiter_gain_reduction_db, relaxed);
  shared.latency_ms.store(r.latency_ms, relaxed);
}

// The readings an idle decay changes.
void publish_idle_readings(EngineShared& shared, const dsp::MeterReadings& r,
                           std::span<const float> bands) noexcept {
  constexpr auto relaxed = std::memory_order_relaxed;
  publish_bands_and_scope(shared, r, bands);
  shared.master_gain_reduction_db.store(0.0f, relaxed);
  shared.limiter_gain_reduction_db.store(0.0f, relaxed);
}

void reposition(MixerState& state, EngineShared& shared, std::uint64_t generation) noexcept {
  state.rendered_generation = generation;
  const std::uint64_t seek = shared.seek_position.load(std::memory_order_relaxed);
  state.block_position = seek;
  state.frame_position = static_cast<double>(seek);
  state.last_frame_position = seek;
  state.pending.clear();
  state.pending_head = 0;
  state.fade_remaining = kMixerFadeFrames;
  if (state.resampler) {
    dsp::resampler_reset(*state.resampler);
  }
  // Processors of the snapshots are reset when they are next used (see
  // processor_for); those the state made itself, now.
  state.repositions += 1;
  for (auto& [id, processor] : state.strips) {
    dsp::strip_reset(processor->strip);
  }
  for (auto& [id, line] : state.pdc_lines) {
    dsp::pdc_reset(line);
  }
  dsp::master_bus_reset(state.master_bus);
}

void reserve_track_lists(MixerState& state, std::size_t tracks) {
  state.track_latencies.reserve(tracks);
  state.processors.reserve(tracks);
  state.lines.reserve(tracks);
  state.audible.reserve(tracks);
}

struct CycleContext {
  const PlaybackSnapshot& snap;
  std::uint32_t rate;    // P
  const LoopWrap* wrap;  // none: no looping
  float master_gain;
  std::uint64_t analysed_track;
  bool analyser_on_master;
};

// The processor of snapshot track i: the snapshot's own, adopted by this
// state on first use (reset to what a new strip and line would hold) and
// reset once after every reposition; or, for a snapshot without processors,
// one the state makes and keeps by track id.
TrackProcessor& processor_for(MixerState& state, const PlaybackSnapshot& snap, std::size_t i,
                              float rate) {
  if (snap.processors.size() == snap.tracks.size() && snap.processors[i]) {
    TrackProcessor& p = *snap.processors[i];
    if (p.owner != state.id) {
      dsp::strip_reset(p.strip);
      p.strip.gate.gain = 1.0f;  // a new gate starts open at unity
      dsp::pdc_reset(p.pdc);
      p.owner = state.id;
      p.resets_seen = state.repositions;
    } else if (p.resets_seen != state.repositions) {
      dsp::strip_reset(p.strip);
      dsp::pdc_reset(p.pdc);
      p.resets_seen = state.repositions;
    }
    return p;
  }
  auto it = state.strips.find(snap.tracks[i].id);
  if (it == state.strips.end()) {
    const core::RealtimeAllowed allowed("a track first seen in a snapshot without processors");
    auto own = std::make_unique<TrackProcessor>(rate, kMixerBlockFrames);
    make_track_room(*own, rate, dsp::kStripNoiseReducer | dsp::kStripDelay | dsp::kStripReverb);
    it = state.strips.emplace(snap.tracks[i].id, std::move(own)).first;
  }
  return *it->second;
}

// What the tracks of one block share while they are rendered in parallel.
struct TrackJob {
  MixerState* state;
  const PlaybackSnapshot* snap;
  std::uint64_t block_start;
  const LoopWrap* wrap;
  bool compensate;  // some track has latency: every audible track is delayed
};

// One audible track of the block into its processor's buffers: clips, strip,
// delay compensation, volume envelope. Runs on any of the mixer's threads;
// touches only that track's processor and line.
void render_track(void* context, std::size_t item) {
  const TrackJob& job = *static_cast<const TrackJob*>(context);
  MixerState& state = *job.state;
  const std::size_t i = state.audible[item];
  const model::Track& track = job.snap->tracks[i];
  TrackProcessor& p = *state.processors[i];
  const std::span<float> tl(p.left.data(), kMixerBlockFrames);
  const std::span<float> tr(p.right.data(), kMixerBlockFrames);
  for_each_piece(job.block_start, job.wrap, [&](std::uint64_t pos, std::size_t o, std::size_t n) {
    model::render_clip_block(track.clips, pos, tl.subspan(o, n), tr.subspan(o, n));
  });
  dsp::strip_process(p.strip, tl, tr);
  if (job.compensate) {
    dsp::pdc_process(*state.lines[i], tl, tr);
  }
  if (!track.volume_automation.empty()) {
    for_each_piece(job.block_start, job.wrap, [&](std::uint64_t pos, std::size_t o, std::size_t n) {
      model::apply_volume_automation(track.volume_automation, pos, tl.subspan(o, n),
                                     tr.subspan(o, n));
    });
  }
}

// One 512-frame block at the project rate, appended to `pending` at the
// device rate.
void render_block(MixerState& state, const CycleContext& cycle) {
  const PlaybackSnapshot& snap = cycle.snap;
  const float rate = static_cast<float>(cycle.rate);
  const bool any_solo =
      std::any_of(snap.tracks.begin(), snap.tracks.end(), [](const auto& t) { return t.solo; });

  {
    const core::RealtimeAllowed allowed("the state's own processors of tracks that are gone");
    erase_gone_tracks(state.strips, snap);
    erase_gone_tracks(state.pdc_lines, snap);
  }

  std::fill(state.sum_left.begin(), state.sum_left.end(), 0.0f);
  std::fill(state.sum_right.begin(), state.sum_right.end(), 0.0f);

  const std::uint64_t block_start = cycle.wrap != nullptr && state.block_position >= cycle.wrap->end
                                        ? cycle.wrap->start
                                        : state.block_position;

  state.meters.set_rate(rate);

  // First pass: settings and latency of every track.
  const auto* view = state.plugin_view.get();
  if (snap.tracks.size() > state.track_latencies.capacity()) {
    const core::RealtimeAllowed allowed("the per-track lists grow with the project");
    reserve_track_lists(state, snap.tracks.size());
  }
  state.track_latencies.clear();
  state.processors.clear();
  state.audible.clear();
  std::uint64_t max_latency = 0;
  for (std::size_t i = 0; i < snap.tracks.size(); ++i) {
    const model::Track& track = snap.tracks[i];
    TrackProcessor& p = processor_for(state, snap, i, rate);
    take_strip_room(p, track);
    dsp::strip_set_noise_profile(p.strip, snap.noise_profile.get());
    {
      std::optional<core::RealtimeAllowed> allowed;
      if (p.strip.gate.rate != rate) {
        allowed.emplace("a rate change of the project: the strip's lines are rebuilt");
      }
      dsp::strip_set_params(p.strip, rate, track.fx);
    }
    std::uint64_t latency = dsp::strip_latency(p.strip);
    if (media::track_audible(track, any_solo)) {
      const std::uint64_t add = plugin_latency(view, track.fx.au_plugins, cycle.rate);
      latency = latency > UINT64_MAX - add ? UINT64_MAX : latency + add;
      max_latency = std::max(max_latency, latency);
      state.audible.push_back(i);
    }
    p.latency = latency;
    state.track_latencies.push_back(latency);
    state.processors.push_back(&p);
  }

  // Delay-compensation lines: without latency there are none (the state's
  // own are destroyed, the processors' emptied, keeping their room).
  state.lines.assign(snap.tracks.size(), nullptr);
  if (max_latency == 0) {
    if (!state.pdc_lines.empty()) {
      const core::RealtimeAllowed allowed("the state's own lines go with the latency");
      state.pdc_lines.clear();
    }
    for (TrackProcessor* p : state.processors) {
      dsp::set_pdc_delay(p->pdc, 0);
    }
  } else {
    const bool own = snap.processors.size() != snap.tracks.size();
    for (const std::size_t i : state.audible) {
      const std::uint64_t latency = state.track_latencies[i];
      const std::uint64_t delay = latency < max_latency ? max_latency - latency : 0;
      dsp::PdcDelayLine* line = nullptr;
      if (!own) {
        // Room for the lines was made only when the snapshot's bit says its
        // tracks compensate. Latency comes only from the parts that set the
        // bit; should the two ever part, the line grows here (allocating)
        // rather than take memory the UI thread may still be making.
        assert(snap.compensate && "latency in a snapshot made without compensation room");
        if (snap.compensate) {
          take_compensation_room(*state.processors[i]);
        }
        line = &state.processors[i]->pdc;
      } else {
        const core::RealtimeAllowed allowed("the state's own line of a track with latency");
        line = &state.pdc_lines[snap.tracks[i].id];
      }
      std::optional<core::RealtimeAllowed> allowed;
      if (delay > line->left.capacity()) {
        allowed.emplace("a latency beyond the room reserved (plug-ins)");
      }
      dsp::set_pdc_delay(*line, delay);
      state.lines[i] = line;
    }
  }

  // Second pass: the audible tracks, in parallel, each into its own buffers.
  TrackJob job{&state, &snap, block_start, cycle.wrap, max_latency > 0};
  state.workers->run(state.audible.size(), render_track, &job);

  // Then, in track order, the readings and the sums.
  float track_gr = 0.0f;
  for (const std::size_t i : state.audible) {
    const model::Track& track = snap.tracks[i];
    TrackProcessor& p = *state.processors[i];
    const std::span<const float> tl(p.left.data(), kMixerBlockFrames);
    const std::span<const float> tr(p.right.data(), kMixerBlockFrames);
    const bool analysed = track.id != 0 && track.id == cycle.analysed_track;
    if (analysed) {
      track_gr = dsp::strip_gain_reduction_db(p.strip);
      if (!cycle.analyser_on_master) {
        state.meters.feed_track_spectrum(tl, tr);
      }
    }
    const auto [lf, rf] = media::track_pan_factors(track.gain_db, track.pan);
    for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
      state.sum_left[j] += tl[j] * lf;
      state.sum_right[j] += tr[j] * rf;
    }
  }

  // Master chain.
  const std::span<float> master_l(state.master_left);
  const std::span<float> master_r(state.master_right);
  for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
    master_l[j] = state.sum_left[j] * cycle.master_gain;
    master_r[j] = state.sum_right[j] * cycle.master_gain;
  }
  dsp::master_bus_set_params(state.master_bus, rate, snap.master_fx);
  const std::uint64_t master_plugin_latency =
      plugin_latency(view, snap.master_fx.au_plugins, cycle.rate);
  dsp::master_bus_process(state.master_bus, master_l, master_r);
  for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
    master_l[j] = dsp::soft_clip(master_l[j]);
    master_r[j] = dsp::soft_clip(master_r[j]);
  }

  // Meters see the stereo master, before any mono fold-down.
  const bool limiter_on = state.master_bus.limiter.settings.enabled;
  dsp::MeterBlock meter_block;
  meter_block.left = master_l;
  meter_block.right = master_r;
  meter_block.track_gain_reduction_db = track_gr;
  meter_block.master_gain_reduction_db = state.master_bus.compressor.gain_reduction_db;
  meter_block.limiter_gain_reduction_db =
      limiter_on ? state.master_bus.limiter.gain_reduction_db : 0.0f;
  meter_block.latency_ms =
      dsp::meter_latency_ms(master_plugin_latency, max_latency,
                            limiter_on ? dsp::master_bus_latency(state.master_bus) : 0, rate);
  state.meters.process_block(meter_block);  // feeds the master to the spectrum unless a track did

  if (snap.master_fx.mono_monitor) {
    for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
      const float m = (master_l[j] + master_r[j]) * 0.5f;
      master_l[j] = m;
      master_r[j] = m;
    }
  }

  const std::uint64_t next = block_start + kMixerBlockFrames;
  state.block_position = cycle.wrap != nullptr && next >= cycle.wrap->end
                             ? cycle.wrap->start + (next - cycle.wrap->start) % cycle.wrap->length()
                             : next;

  if (!state.resampler) {
    for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
      state.pending.push_back({master_l[j], master_r[j]});
    }
    return;
  }
  for (std::size_t j = 0; j < kMixerBlockFrames; ++j) {
    state.interleaved[2 * j] = master_l[j];
    state.interleaved[2 * j + 1] = master_r[j];
  }
  dsp::resampler_process(*state.resampler, state.interleaved, state.converted);
  for (std::size_t j = 0; j + 1 < state.converted.size(); j += 2) {
    state.pending.push_back({state.converted[j], state.converted[j + 1]});
  }
}

MixerStep idle_pass(MixerState& state, EngineShared& shared) {
  if (state.meters_decayed) {
    return MixerStep::Idle;
  }
  const bool at_floor = state.meters.decay_idle();
  publish_idle_readings(shared, state.meters.readings(), state.meters.readings().spectrum_bands);
  if (at_floor) {
    state.meters_decayed = true;
    return MixerStep::Idle;
  }
  return MixerStep::Decaying;
}

}  // namespace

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

namespace {
std::atomic<std::uint64_t> g_next_state_id{1};
}  // namespace

MixerState::MixerState(std::uint32_t rate, std::uint64_t target_frames, std::size_t helpers)
    : device_rate(dsp::floor_rate(rate)),
      target(target_frames),
      staging_size(output_ring_sizing(rate).staging),
      id(g_next_state_id.fetch_add(1, std::memory_order_relaxed)),
      master_bus(dsp::master_bus_new(48000.0f)),
      workers(std::make_unique<MixerWorkers>(helpers)) {
  dsp::master_bus_reserve(master_bus);
  pending.reserve(4096);
  staging.reserve(staging_size);
  constexpr std::size_t kTracksAhead = 256;
  track_latencies.reserve(kTracksAhead);
  processors.reserve(kTracksAhead);
  lines.reserve(kTracksAhead);
  audible.reserve(kTracksAhead);
  track_left.assign(kMixerBlockFrames, 0.0f);
  track_right.assign(kMixerBlockFrames, 0.0f);
  sum_left.assign(kMixerBlockFrames, 0.0f);
  sum_right.assign(kMixerBlockFrames, 0.0f);
  master_left.assign(kMixerBlockFrames, 0.0f);
  master_right.assign(kMixerBlockFrames, 0.0f);
  interleaved.assign(2 * kMixerBlockFrames, 0.0f);
  converted.reserve(4096);
}

MixerStep mixer_pass(MixerState& state, MixerLinks& links) {
  const core::RealtimeGuard guard("mixer_pass");
  EngineShared& shared = links.shared;

  const std::uint64_t reset_count = shared.meter_reset_count.load(std::memory_order_acquire);
  if (reset_count != state.meter_reset_seen) {
    state.meter_reset_seen = reset_count;
    state.meters.reset();
    state.meters_decayed = false;
  }

  if (!shared.playing.load(std::memory_order_acquire)) {
    return idle_pass(state, shared);
  }

  const std::uint64_t generation = shared.generation.load(std::memory_order_acquire);
  if (generation != state.rendered_generation) {
    reposition(state, shared, generation);
  }

  const std::uint64_t queued = ring_queued(links.producer);
  const std::uint64_t free_slots = ring_free(links.producer);
  if (queued >= state.target || free_slots == 0) {
    return MixerStep::RingFull;
  }
  // Frames to stage this cycle.
  const std::size_t to_stage =
      static_cast<std::size_t>(std::min<std::uint64_t>(state.staging_size, free_slots));

  const std::shared_ptr<const PlaybackSnapshot> snapshot = links.snapshot_lock.current();
  state.staging.clear();
  state.meters_decayed = false;
  if (!snapshot) {
    return MixerStep::RingFull;
  }
  const PlaybackSnapshot& snap = *snapshot;

  // The registry's instances, when they changed and the view is free now.
  if (links.registry != nullptr) {
    const std::uint64_t version = links.registry->view_version();
    if (version != state.plugin_view_version && links.registry->try_take_view(state.plugin_view)) {
      state.plugin_view_version = version;
    }
  }

  const std::uint32_t project_rate = dsp::floor_rate(snap.sample_rate);
  if (state.rates != std::pair{project_rate, state.device_rate}) {
    const core::RealtimeAllowed allowed("a new converter when the rates change");
    state.rates = {project_rate, state.device_rate};
    state.pending.clear();
    state.pending_head = 0;
    dsp::drop_resampler(state.resampler);
    if (project_rate != state.device_rate) {
      state.resampler.emplace(dsp::resampler_new(2, project_rate, state.device_rate,
                                                 kMixerBlockFrames, dsp::ResamplerMode::Fast));
    }
    // Room for what one block can add at the new rates, so that neither the
    // converter's output nor the pending queue grows while rendering.
    const std::size_t block_out =
        static_cast<std::size_t>(kMixerBlockFrames * std::uint64_t{state.device_rate} /
                                 project_rate) +
        kMixerBlockFrames;
    state.converted.reserve(2 * block_out);
    state.pending.reserve(state.staging_size + block_out);
  }

  const std::optional<LoopWrap> wrap_range =
      snap.loop_enabled ? snapshot_wrap_range(snap) : std::nullopt;
  const LoopWrap wrap = wrap_range.value_or(LoopWrap{});
  CycleContext ctx{snap,
                   project_rate,
                   wrap_range ? &wrap : nullptr,
                   gain_factor(snap.master_gain_db),
                   shared.analysed_track_id.load(std::memory_order_relaxed),
                   shared.analyser_on_master.load(std::memory_order_relaxed)};

  while (state.pending_size() < to_stage) {
    render_block(state, ctx);
  }

  const double step = static_cast<double>(project_rate) / static_cast<double>(state.device_rate);
  for (std::size_t i = 0; i < to_stage; ++i) {
    StereoPair pair = state.pending[state.pending_head + i];
    float left = dsp::soft_clip(pair.left);
    float right = dsp::soft_clip(pair.right);
    if (state.fade_remaining > 0) {
      const float g =
          1.0f - static_cast<float>(state.fade_remaining) / static_cast<float>(kMixerFadeFrames);
      left *= g;
      right *= g;
      --state.fade_remaining;
    }
    // A position at or past the loop end (a seek there, or a loop range made
    // shorter) starts over at the loop start, exactly as the block position
    // does, so the published position stays on the audio being heard.
    if (ctx.wrap && state.frame_position >= static_cast<double>(ctx.wrap->end)) {
      state.frame_position = static_cast<double>(ctx.wrap->start);
    }
    state.last_frame_position = dsp::saturate_cast<std::uint64_t>(std::floor(state.frame_position));
    state.staging.push_back({state.last_frame_position, state.rendered_generation, left, right});
    state.frame_position += step;
    if (ctx.wrap && state.frame_position >= static_cast<double>(ctx.wrap->end)) {
      state.frame_position = static_cast<double>(ctx.wrap->start) +
                             std::fmod(state.frame_position - static_cast<double>(ctx.wrap->start),
                                       static_cast<double>(ctx.wrap->length()));
    }
  }
  // Drop the staged pairs from the front of the queue (no allocation).
  const std::size_t left_over = state.pending_size() - to_stage;
  std::copy(state.pending.begin() + static_cast<std::ptrdiff_t>(state.pending_head + to_stage),
            state.pending.end(), state.pending.begin());
  state.pending.resize(left_over);
  state.pending_head = 0;

  publish_readings(shared, state.meters.readings(), state.meters.readings().spectrum_bands);
  ring_push_slice(links.producer, std::span<const RingFrame>(state.staging));

  if (!ctx.wrap) {
    if (const auto end = playback_end_frame(snap, project_rate);
        end && state.last_frame_position >= *end) {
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
  // Clip pages are read ahead off this thread, so that a pass finds them in
  // memory; the reader stops before the references it uses go.
  const ClipReadAhead read_ahead(*args.shared, *args.snapshot_lock);
  run_mixer_loop(state, links);
}

}  // namespace vorlane::engine
