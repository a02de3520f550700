#include "app/message_record.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

app::Job* find_job(app::App& app, std::string_view job_id) {
  const auto found = app.jobs.find(job_id);
  return found == app.jobs.end() ? nullptr : &found->second;
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::JobTotal event) {
  if (app::Job* job = find_job(app, event.job_id)) {
    job->total = event.count;
    job->index_wait.reset();  // the search is over
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::JobProgress event) {
  app::Job* job = find_job(app, event.job_id);
  if (!job) return {};
  job->done = event.count;
  // Gone from the service, whether or not its live connection tells of it.
  const auto* clear = std::get_if<app::JobKind::ClearMessages>(&job->kind.kind);
  if (clear && !event.gone_id.empty()) app::service_gone(app, clear->channel_id, event.gone_id);
  return {};
}

FollowUp apply(app::App& app, AppEvent::JobIndexWait event) {
  app::Job* job = find_job(app, event.job_id);
  if (!job) return {};
  if (event.wait == 0) job->index_wait.reset();
  else job->index_wait = app::IndexWait{event.wait, event.of};
  return {};
}

FollowUp apply(app::App& app, AppEvent::JobDone event) {
  app::Job* job = find_job(app, event.job_id);
  if (!job) return {};
  job->index_wait.reset();
  if (event.result) {
    job->status = app::JobStatus::Done{event.already_gone};
  } else {
    job->status = app::JobStatus::Failed{event.result.error().chain()};
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::ImageDecoded event) {
  // The task decoded it; the loop only stores it. A failed entry is never fetched again, so the
  // failure stays shown.
  app::ImageEntry entry = event.result ? app::ImageEntry(app::ImageEntry::Ready{std::move(*event.result)})
                                       : app::ImageEntry(app::ImageEntry::Failed{event.result.error().outer()});
  if (event.use == app::ImageUse::Viewer) {
    // The viewer may have moved on while it came: then nobody wants it.
    if (app.viewer_picture && app.viewer_picture->url == event.url) app.viewer_picture->entry = std::move(entry);
    return {};
  }
  app.images.insert_or_assign(std::move(event.url), std::move(entry));
  return {};
}

}  // namespace kestrel::main
