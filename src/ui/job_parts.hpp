#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/job.hpp"

// What the job progress popup and the jobs panel show of a job alike.
namespace kestrel::ui {

// "clear messages · " and the job's label.
std::string job_title(const app::Job& job);

// What a running job says of its progress: "{done}/{total}{gap}({percent}%)", or while its
// search waits for the service's index "waiting for the search index ({k} of {n})".
std::string running_text(const app::Job& job, std::string_view gap);

// done × 100 / total, 0 when nothing was counted.
std::uint32_t percent(std::uint32_t done, std::uint32_t total);

// `cells` cells of "█" and "░", the filled share that of `percent`, never more than the bar.
std::string progress_bar(std::uint32_t done, std::uint32_t total, int cells);

}  // namespace kestrel::ui
