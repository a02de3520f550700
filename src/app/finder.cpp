#include <algorithm>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/channel_kind.hpp"
#include "app/fuzzy_score.hpp"
#include "types/channel_types.hpp"
#include "app/popup_stack.hpp"

namespace kestrel::app {
namespace {

constexpr std::size_t finder_limit = 50;
constexpr std::int32_t dm_entry_bonus = 5;
constexpr std::string_view dm_entry_label = "Direct Messages";

// A match, before its label is built: only the kept results get one.
struct Candidate {
  std::int32_t score;
  std::uint32_t order;  // place in the candidate order, which breaks equal scores
  const types::Guild* guild;      // null for the direct-message entry and direct messages
  const types::Channel* channel;  // null for a server or the direct-message entry
};

class CandidateList {
 public:
  explicit CandidateList(std::string_view query) : matcher_(query) {}

  void offer(std::string_view scored_text, std::int32_t bonus, const types::Guild* guild,
             const types::Channel* channel) {
    const auto score = matcher_.score(scored_text);
    if (score) out_.push_back({*score + bonus, next_++, guild, channel});
    else ++next_;
  }

  // The best `limit` by score, equal scores in candidate order: a stable sort, cut.
  std::vector<Candidate> best(std::size_t limit) && {
    const auto keep = std::min(limit, out_.size());
    std::partial_sort(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(keep), out_.end(),
                      [](const Candidate& a, const Candidate& b) {
                        return a.score != b.score ? a.score > b.score : a.order < b.order;
                      });
    out_.resize(keep);
    return std::move(out_);
  }

 private:
  FuzzyMatcher matcher_;
  std::vector<Candidate> out_;
  std::uint32_t next_ = 0;
};

FinderItem make_item(const Candidate& c) {
  if (c.channel == nullptr) {
    if (c.guild == nullptr) return {std::string(dm_entry_label), std::string(dms_key), {}, c.score, false};
    return {c.guild->name, c.guild->id, {}, c.score, false};
  }
  const std::string name = c.channel->display_name();
  const std::string_view place = c.guild ? std::string_view(c.guild->name) : dm_entry_label;
  return {fmt::format("{} {}  ·  {}", channel_icon(c.channel->type), name, place),
          c.guild ? c.guild->id : std::string(dms_key), c.channel->id, c.score, true};
}

}  // namespace

void App::open_finder() {
  finder = FinderState{};
  raise_popup(*this, Popup::Finder);
  update_finder();
}

void App::close_finder() { finder.reset(); }

void App::update_finder() {
  if (!finder) return;
  CandidateList candidates(finder->query);
  candidates.offer(dm_entry_label, dm_entry_bonus, nullptr, nullptr);
  for (const types::Guild& guild : guilds) candidates.offer(guild.name, 0, &guild, nullptr);
  std::string scored;  // reused, so scoring a channel allocates nothing once it has grown
  for (const types::Guild& guild : guilds) {
    const auto list = channels_by_guild.find(guild.id);
    if (list == channels_by_guild.end()) continue;
    for (const types::Channel& channel : list->second) {
      if (types::is_category(channel.type)) continue;  // categories are headers, not places to go
      scored.assign(guild.name);
      scored += ' ';
      scored += channel.display_name();
      candidates.offer(scored, 0, &guild, &channel);
    }
  }
  for (const types::Channel& channel : dm_channels) {
    candidates.offer(channel.display_name(), 0, nullptr, &channel);
  }

  finder->items.clear();
  for (const Candidate& c : std::move(candidates).best(finder_limit)) finder->items.push_back(make_item(c));
  finder->selected = finder->items.empty() ? 0 : std::min(finder->selected, finder->items.size() - 1);
}

}  // namespace kestrel::app
