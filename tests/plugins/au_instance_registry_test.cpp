#include "plugins/au_instance_registry.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/realtime_guard.hpp"
#include "plugins/base64.hpp"
#include "support/realtime_checks.hpp"

namespace vorlane::plugins {

// Holds the registry's view lock as a publisher does while it swaps the view.
struct AuInstanceRegistryProbe {
  static core::Mutex& view_lock(AuInstanceRegistry& registry) { return registry.view_lock_; }
};

namespace {

// Collects the messages logged to "vorlane_au" while it is attached.
class CollectingSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (msg.level == spdlog::level::warn) {
      messages_.emplace_back(msg.payload.data(), msg.payload.size());
    }
  }
  void flush_() override {}

 private:
  std::vector<std::string> messages_;
};

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<CollectingSink>()) {
    au_logger()->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = au_logger()->sinks();
    std::erase(sinks, sink_);
  }
  std::vector<std::string> messages() { return sink_->messages(); }

 private:
  std::shared_ptr<CollectingSink> sink_;
};

// A host that can create instances, for the paths this platform never reaches.
class FakeHost final : public PluginHost {
 public:
  std::atomic<int> creations{0};
  std::atomic<int> restores{0};
  std::atomic<bool> fail_with_init{false};
  std::mutex restored_mutex;
  std::vector<std::vector<std::byte>> restored;
  std::promise<void>* created_signal = nullptr;

  std::expected<std::shared_ptr<AuInstance>, AuHostError> create_instance(
      const AuPluginSlot& slot) override {
    ++creations;
    if (fail_with_init) {
      return std::unexpected(AuHostError::init("code -10875"));
    }
    auto instance = std::make_shared<AuInstance>();
    instance->latency_seconds = 0.001 * static_cast<double>(slot.id);
    if (created_signal != nullptr) {
      created_signal->set_value();
    }
    return instance;
  }
  std::expected<void, AuHostError> restore_state(AuInstance&,
                                                 std::span<const std::byte> state) override {
    ++restores;
    std::lock_guard lock(restored_mutex);
    restored.emplace_back(state.begin(), state.end());
    return {};
  }
};

// A host whose creation takes a while and then fails, telling when it began
// and whether it has returned.
class SlowHost final : public PluginHost {
 public:
  std::promise<void> entered;
  std::atomic<bool> returned{false};

  std::expected<std::shared_ptr<AuInstance>, AuHostError> create_instance(
      const AuPluginSlot&) override {
    entered.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    returned = true;
    return std::unexpected(AuHostError::unsupported());
  }
  std::expected<void, AuHostError> restore_state(AuInstance&, std::span<const std::byte>) override {
    return {};
  }
};

AuPluginSlot make_slot(std::uint64_t id, std::string name = "Slot") {
  AuPluginSlot slot;
  slot.id = id;
  slot.name = std::move(name);
  slot.component_type = 0x61756678;          // "aufx"
  slot.component_subtype = 0x64636D70;       // "dcmp"
  slot.component_manufacturer = 0x6170706C;  // "appl"
  slot.enabled = true;
  return slot;
}

TEST(AuHostError, DisplayTexts) {
  EXPECT_EQ(AuHostError::unsupported().display(), "Audio Units chỉ khả dụng trên macOS");
  EXPECT_EQ(AuHostError::init("boom").display(), "Không thể khởi tạo Audio Unit: boom");
  EXPECT_EQ(AuHostError::state().display(), "Không thể lưu/khôi phục trạng thái Audio Unit");
}

TEST(AuInstanceRegistry, PlatformHostFailsOnceLoggedOnceAcrossThreads) {
  LogCapture log;
  auto registry = std::make_shared<AuInstanceRegistry>();
  const AuPluginSlot slot = make_slot(7001, "Reverb Deluxe");

  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 50; ++i) {
        found += registry->get_or_create_instance(slot) ? 1 : 0;
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(found.load(), 0);
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "AU plugin 'Reverb Deluxe' load failed: Audio Units chỉ khả dụng trên macOS");
  EXPECT_EQ(registry->failure_text(7001), "Audio Units chỉ khả dụng trên macOS");
  EXPECT_EQ(registry->instance_count(), 0u);
  EXPECT_EQ(registry->get_instance(7001), nullptr);

  // Still in the project: no retry. Pruned: the next request tries and logs again.
  const std::uint64_t kept[] = {7001, 5};
  registry->retain_instances(kept);
  EXPECT_EQ(registry->get_or_create_instance(slot), nullptr);
  EXPECT_EQ(log.messages().size(), 1u);
  registry->retain_instances({});
  EXPECT_EQ(registry->failure_text(7001), std::nullopt);
  EXPECT_EQ(registry->get_or_create_instance(slot), nullptr);
  EXPECT_EQ(log.messages().size(), 2u);

  // The background paths meet the same memo: no new line.
  au_instantiate_job(registry, slot);
  EXPECT_EQ(log.messages().size(), 2u);
}

TEST(AuInstanceRegistry, FakeHostCreatesOncePerIdAndPrunes) {
  auto host = std::make_shared<FakeHost>();
  auto registry = std::make_shared<AuInstanceRegistry>(host);

  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<std::shared_ptr<AuInstance>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      got[static_cast<std::size_t>(t)] = registry->get_or_create_instance(make_slot(11));
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(host->creations.load(), 1);
  for (const auto& g : got) {
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g, got[0]);
  }
  EXPECT_DOUBLE_EQ(got[0]->latency_seconds, 0.011);
  EXPECT_EQ(registry->get_instance(11), got[0]);

  registry->get_or_create_instance(make_slot(12));
  EXPECT_EQ(registry->instance_count(), 2u);
  const std::uint64_t keep[] = {12};
  registry->retain_instances(keep);
  EXPECT_EQ(registry->get_instance(11), nullptr);
  EXPECT_NE(registry->get_instance(12), nullptr);
  // The pruned instance lives on for the holders that still use it.
  std::weak_ptr<AuInstance> weak = got[0];
  EXPECT_FALSE(weak.expired());
  got.clear();
  EXPECT_TRUE(weak.expired());

  // Coming back under the same id makes a new instance.
  EXPECT_NE(registry->get_or_create_instance(make_slot(11)), nullptr);
  EXPECT_EQ(host->creations.load(), 3);
}

TEST(AuInstanceRegistry, TakingTheViewNeverWaits) {
  AuInstanceRegistry registry(std::make_shared<FakeHost>());
  ASSERT_NE(registry.get_or_create_instance(make_slot(5)), nullptr);
  test::CollectRealtimeReports reports;  // the taker runs as the mixer does

  std::shared_ptr<const AuInstanceRegistry::InstanceView> view;
  bool took = false;
  {
    const core::RealtimeGuard guard("mixer_pass");
    took = registry.try_take_view(view);
  }
  ASSERT_TRUE(took);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->size(), 1u);

  // A publisher holds the view: the taker returns at once, keeping what it
  // had. (The publisher lets go after 2 s at the latest, so a taker that
  // waited returns late instead of hanging.)
  const auto before = view;
  std::atomic<bool> held{false};
  std::atomic<bool> let_go{false};
  std::atomic<bool> released{false};
  std::thread publisher([&] {
    std::lock_guard lock(AuInstanceRegistryProbe::view_lock(registry));
    held.store(true);
    for (int i = 0; i < 2000 && !let_go.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    released.store(true);
  });
  while (!held.load()) {
    std::this_thread::yield();
  }
  bool returned_while_held = false;
  {
    const core::RealtimeGuard guard("mixer_pass");
    took = registry.try_take_view(view);
    returned_while_held = !released.load();
  }
  let_go.store(true);
  publisher.join();
  EXPECT_FALSE(took);
  EXPECT_TRUE(returned_while_held);
  EXPECT_EQ(view, before);
  EXPECT_EQ(reports.take(), std::vector<std::string>{});
}

TEST(AuInstanceRegistry, HostInitFailureIsMemoisedWithItsText) {
  LogCapture log;
  auto host = std::make_shared<FakeHost>();
  host->fail_with_init = true;
  AuInstanceRegistry registry(host);
  EXPECT_EQ(registry.get_or_create_instance(make_slot(3, "Vintage")), nullptr);
  EXPECT_EQ(registry.get_or_create_instance(make_slot(3, "Vintage")), nullptr);
  EXPECT_EQ(host->creations.load(), 1);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0],
            "AU plugin 'Vintage' load failed: Không thể khởi tạo Audio Unit: code -10875");
}

TEST(AuInstanceRegistry, RetainWithBothMapsEmptyDoesNothing) {
  auto host = std::make_shared<FakeHost>();
  AuInstanceRegistry registry(host);
  const std::uint64_t ids[] = {1, 2, 3};
  registry.retain_instances(ids);
  registry.retain_instances({});
  EXPECT_EQ(registry.instance_count(), 0u);
  EXPECT_EQ(host->creations.load(), 0);
}

TEST(AuInstanceRegistry, StateIsAppliedOncePerRevision) {
  auto host = std::make_shared<FakeHost>();
  AuInstanceRegistry registry(host);
  AuPluginSlot slot = make_slot(21);

  struct Step {
    std::optional<std::string> state;
    std::uint64_t revision;
    int restores_after;  // running total
    std::string last_restored;
  };
  const Step steps[] = {
      {std::nullopt, 0, 0, ""},            // no state: the revision counts as applied
      {"aGVsbG8=", 0, 0, ""},              // same revision: not decoded again
      {"aGVs\n bG8=\r\t", 1, 1, "hello"},  // white space is removed first
      {"aGVsbG8=", 1, 1, "hello"},         // same revision again
      {"not base64!", 2, 1, "hello"},      // invalid: skipped, yet applied
      {"aGk=", 2, 1, "hello"},             // so revision 2 is never decoded
      {"aGk=", 3, 2, "hi"},
      {"aG=k", 4, 2, "hi"},  // padding inside the text
      {"aGk", 5, 2, "hi"},   // length not a multiple of four
      {"", 6, 3, ""},        // empty text decodes to no bytes
  };
  for (const Step& s : steps) {
    slot.state_plist_b64 = s.state;
    slot.state_revision = s.revision;
    auto instance = registry.get_or_create_instance(slot);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(host->restores.load(), s.restores_after) << s.revision;
    EXPECT_EQ(instance->applied_state_revision(), s.revision);
    std::lock_guard lock(host->restored_mutex);
    if (!host->restored.empty()) {
      const auto& b = host->restored.back();
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), b.size()), s.last_restored);
    }
  }
}

TEST(AuInstanceRegistry, OpenAsyncStartsNoThreadForAnExistingInstance) {
  auto host = std::make_shared<FakeHost>();
  auto registry = std::make_shared<AuInstanceRegistry>(host);
  ASSERT_NE(registry->get_or_create_instance(make_slot(31)), nullptr);
  EXPECT_FALSE(open_plugin_instance_async(registry, make_slot(31), 48000, "Track 1"));
  EXPECT_EQ(host->creations.load(), 1);

  // A new slot: the thread creates it in the background. The creation lock
  // orders this thread's own lookup after the background creation.
  std::promise<void> created;
  host->created_signal = &created;
  EXPECT_TRUE(open_plugin_instance_async(registry, make_slot(32), 48000, "Track 1"));
  created.get_future().wait();
  EXPECT_NE(registry->get_or_create_instance(make_slot(32)), nullptr);
  EXPECT_EQ(host->creations.load(), 2);
}

TEST(AuInstanceRegistry, TheLastReferenceWaitsForTheOpenThread) {
  // The caller lets go of the registry while its open thread is still inside
  // the host, as the App does when the program quits right after an insert.
  // The thread must be done by then: left running, it would reach the
  // program's exit and log through a logger that exit has already freed.
  auto host = std::make_shared<SlowHost>();
  auto registry = std::make_shared<AuInstanceRegistry>(host);
  ASSERT_TRUE(open_plugin_instance_async(registry, make_slot(41), 48000, "Track 1"));
  host->entered.get_future().wait();
  registry.reset();
  EXPECT_TRUE(host->returned.load());
  EXPECT_EQ(host.use_count(), 1) << "the thread kept the registry alive";
}

TEST(Base64, StrictDecodingTable) {
  struct Case {
    const char* text;
    std::optional<std::string> decoded;
  };
  const Case cases[] = {
      {"", std::string{}},
      {"TWFu", std::string("Man")},
      {"TWE=", std::string("Ma")},
      {"TQ==", std::string("M")},
      {"+/+/", std::string("\xfb\xff\xbf")},
      {"TQ=", std::nullopt},
      {"T===", std::nullopt},
      {"TQ=a", std::nullopt},
      {"=QQQ", std::nullopt},
      {"TW-u", std::nullopt},
      {"TW_u", std::nullopt},
      {"TW u", std::nullopt},  // white space is removed before, not here
  };
  for (const Case& c : cases) {
    const auto got = decode_base64_strict(c.text);
    ASSERT_EQ(got.has_value(), c.decoded.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(got->data()), got->size()), *c.decoded)
          << c.text;
    }
  }
  EXPECT_EQ(strip_ascii_whitespace(" a\tb\nc\fd\re\v"), "abcde\v");
}

}  // namespace
}  // namespace vorlane::plugins
