/*
 * Formats the job title, progress text and bar that the job popup and the jobs panel share.
 */
#include "ui/job_parts.hpp"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

namespace kestrel::ui {

std::string job_title(const app::Job& job) {
  // Expects a ClearMessages job; std::get throws std::bad_variant_access for any other kind.
  const auto& clear = std::get<app::JobKind::ClearMessages>(job.kind.kind);
  return fmt::format("clear messages · {}", clear.label);
}

std::string running_text(const app::Job& job, std::string_view gap) {
  // A wait for the search index takes precedence over the counts.
  if (job.index_wait)
    return fmt::format("waiting for the search index ({} of {})", job.index_wait->wait, job.index_wait->of);
  return fmt::format("{}/{}{}({}%)", job.done, job.total, gap, percent(job.done, job.total));
}

std::uint32_t percent(std::uint32_t done, std::uint32_t total) {
  if (total == 0) return 0;
  // The product is taken in 64 bits because done × 100 overflows 32 bits once done passes about 42
  // million. For example, 3 of 8 gives 300 / 8 = 37.
  return static_cast<std::uint32_t>(std::uint64_t{done} * 100 / total);
}

std::string progress_bar(std::uint32_t done, std::uint32_t total, int cells) {
  // More done than found can be reported (a count that grew late); the bar stays full then.
  const auto n = static_cast<std::uint64_t>(std::max(cells, 0));
  // For example, 37% of 20 cells fills 7. With 12 of 10 done, the percent is 120 and the bar would
  // fill 24 cells, so it is cut back to 20.
  const std::uint64_t filled = std::min<std::uint64_t>(std::uint64_t{percent(done, total)} * n / 100, n);
  std::string bar;
  // Each glyph takes three bytes in UTF-8.
  bar.reserve(n * 3);
  for (std::uint64_t i = 0; i < n; ++i) bar += i < filled ? "█" : "░";
  return bar;
}

}  // namespace kestrel::ui
