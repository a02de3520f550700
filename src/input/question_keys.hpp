#pragma once

#include <optional>
#include <utility>

#include "app/action.hpp"
#include "platform/term/events.hpp"

// The keys of every yes-or-no question of the main screen (delete, leave, close, clear).
namespace kestrel::input {

// How a question takes keys; the questions differ only in these two.
struct QuestionKeys {
  bool enter_agrees = true;   // Enter goes ahead as y and Y do
  bool others_cancel = true;  // any other key cancels; else only n, N and Esc do, and the rest is ignored
};

enum class Answer { Yes, No, Undecided };

Answer answer_of(const term::KeyEvent& key, QuestionKeys keys);

// Takes `key` for the open `question`: an answer closes it, and a yes returns what `on_yes` makes
// of the question; a no or an ignored key returns Noop.
template <class Question, class OnYes>
app::Action answer_question(std::optional<Question>& question, const term::KeyEvent& key, QuestionKeys keys,
                            OnYes&& on_yes) {
  const Answer answer = answer_of(key, keys);
  if (answer == Answer::Undecided) return {};
  Question asked = std::move(*question);
  question.reset();
  if (answer == Answer::No) return {};
  return std::forward<OnYes>(on_yes)(std::move(asked));
}

}  // namespace kestrel::input
