// A job that throws: it ends as a failure of its kind, through the one
// message it owes, on the hand-run job list and on the real pool alike.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "jobs_fixture.hpp"
#include "ui/shell/jobs/job_services.hpp"

namespace vorlane::ui::shell::testing {
namespace {

/// A repaint sink whose request throws: a job's send then throws after its
/// message is on its way.
class ThrowingRepaint final : public platform::RepaintSink {
 public:
  void request_repaint() override { throw 7; }
};

/// How the started jobs run: `start` installs the services before the job is
/// started, `finish` runs the job to its end and applies what it sent.
struct Runner {
  const char* name;
  std::function<void(App&, ManualJobs&, std::shared_ptr<platform::RepaintSink>)> start;
  std::function<void(App&, ManualJobs&)> finish;
};

std::vector<Runner> runners(std::shared_ptr<platform::FakeFileDialogs> dialogs) {
  return {
      {"the job list run by hand",
       [](App& a, ManualJobs& jobs, std::shared_ptr<platform::RepaintSink> repaint) {
         auto s = std::make_shared<JobServices>();
         s->repaint = std::move(repaint);
         s->start_job = jobs.starter();
         a.hooks.job_services = std::move(s);
       },
       [](App& a, ManualJobs& jobs) {
         jobs.run_all();
         poll_app_messages(a);
       }},
      {"the pool",
       [dialogs](App& a, ManualJobs&, std::shared_ptr<platform::RepaintSink> repaint) {
         a.hooks.job_services = make_pool_job_services(std::move(repaint), dialogs);
       },
       [](App& a, ManualJobs&) {
         a.hooks.job_services.reset();  // the last reference: waits for the job
         poll_app_messages(a);
       }},
  };
}

TEST_F(JobsTest, AJobThatThrowsEndsAsAFailureOfItsKind) {
  // Its message never came: the count stayed up, so the spinner did, the
  // idle window drew every 8 ms and a quit waited for good; a scan that
  // threw left the scan running and an import's batch waited for good.
  struct Kind {
    const char* name;
    /// What the spawner leaves in the App; the failure it hands over.
    std::function<JobFailure(App&)> arrange;
    const char* toast_head;  ///< before the failed job's text
    std::function<void(const App&)> check;
  };
  const std::vector<Kind> kinds{
      {"an import",
       [](App& a) {
         ImportBatch batch;
         batch.id = 7;
         batch.arrived.resize(1);
         a.jobs.import_batches.push_back(std::move(batch));
         return import_failure("/x/a.wav", 7, 0);
       },
       "Import error: 'a.wav': ",
       [](const App& a) { EXPECT_TRUE(a.jobs.import_batches.empty()) << "the batch is over"; }},
      {"a save", [](App& a) { return save_failure(a.doc.project_serial); },
       "Save error: ", [](const App& a) { EXPECT_FALSE(a.doc.project.file_path.has_value()); }},
      {"an open", [](App&) { return open_failure(); }, "Open project error: ", [](const App&) {}},
      {"an export", [](App&) { return export_failure(); }, "Export error: ", [](const App&) {}},
      {"a plug-in scan",
       [](App& a) {
         a.audio.au_scan_in_flight = true;
         return au_scan_failure();
       },
       "Audio Units scan error: ",
       [](const App& a) {
         EXPECT_FALSE(a.audio.au_scan_in_flight) << "a later opening scans again";
         EXPECT_FALSE(a.audio.plugin_list.has_value());
       }},
      {"a recording's finish", [](App& a) { return recording_failure(a.doc.project_serial); },
       "Recording stop error: ", [](const App&) {}},
  };
  struct Thrower {
    const char* name;
    std::function<void()> job;
    const char* what;
  };
  const std::vector<Thrower> throwers{
      {"an exception", [] { throw std::runtime_error("the disk is gone"); }, "the disk is gone"},
      {"an int", [] { throw 42; }, "it threw something that is not an exception"},
  };
  for (const Runner& runner : runners(dialogs)) {
    for (const Kind& kind : kinds) {
      for (const Thrower& thrower : throwers) {
        SCOPED_TRACE(fmt::format("{} that throws {}, on {}", kind.name, thrower.name, runner.name));
        app = make_app();
        app->doc.project = model::new_project();
        app->jobs.status_text.clear();  // start-up's toast
        runner.start(*app, jobs, repaint);
        const JobFailure failure = kind.arrange(*app);
        ASSERT_TRUE(start_job(
            *app, [&thrower](const JobReply&) { thrower.job(); }, failure));
        ++app->jobs.jobs_in_flight;
        runner.finish(*app, jobs);
        EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
        EXPECT_EQ(app->jobs.status_text,
                  fmt::format("{}a background job failed: {}", kind.toast_head, thrower.what));
        EXPECT_EQ(app->jobs.status_kind, kStatusError);
        EXPECT_TRUE(app_ready_to_end(*app));
        kind.check(*app);
      }
    }
  }
}

TEST_F(JobsTest, AWaitingJobThatThrowsEndsAsAFailureToo) {
  for (const Runner& runner : runners(dialogs)) {
    SCOPED_TRACE(runner.name);
    app = make_app();
    runner.start(*app, jobs, repaint);
    ASSERT_TRUE(start_waiting_job(
        *app, [](const JobReply&) { throw std::runtime_error("gone"); }, export_failure()));
    ++app->jobs.jobs_in_flight;
    runner.finish(*app, jobs);
    EXPECT_EQ(app->jobs.jobs_in_flight, 0u);
    EXPECT_EQ(app->jobs.status_text, "Export error: a background job failed: gone");
  }
}

TEST_F(JobsTest, AJobThatThrowsAfterItsMessageLowersTheCountOnce) {
  // A second job still runs: a second lowering would end its count too.
  for (const Runner& runner : runners(dialogs)) {
    SCOPED_TRACE(runner.name);
    app = make_app();
    runner.start(*app, jobs, repaint);
    app->jobs.jobs_in_flight = 2;
    ASSERT_TRUE(start_job(
        *app,
        [](const JobReply& reply) {
          reply.send(ExportDone{std::string("Exported 'x.wav'"), 3.0});
          throw std::runtime_error("after the send");
        },
        export_failure()));
    runner.finish(*app, jobs);
    EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
    EXPECT_EQ(app->jobs.status_text, "Exported 'x.wav' in 3ms");
    EXPECT_EQ(app->jobs.status_kind, kStatusInfo);
  }
}

TEST_F(JobsTest, AScanWhoseRepaintThrowsAfterItsMessageEndsOnce) {
  // The send itself throws once the message is queued (its repaint request).
  for (const Runner& runner : runners(dialogs)) {
    SCOPED_TRACE(runner.name);
    app = make_app();
    runner.start(*app, jobs, std::make_shared<ThrowingRepaint>());
    app->jobs.jobs_in_flight = 1;  // another job
    spawn_au_scan(*app);
    ASSERT_EQ(app->jobs.jobs_in_flight, 2u);
    runner.finish(*app, jobs);
    EXPECT_EQ(app->jobs.jobs_in_flight, 1u);
    EXPECT_FALSE(app->audio.au_scan_in_flight);
    EXPECT_TRUE(app->audio.plugin_list.has_value());
    EXPECT_EQ(app->jobs.status_kind, kStatusInfo) << app->jobs.status_text;
  }
}

}  // namespace
}  // namespace vorlane::ui::shell::testing
