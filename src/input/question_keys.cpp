/*
 * Maps a key to yes, no or undecided for a yes-or-no question.
 */
#include "input/question_keys.hpp"

namespace kestrel::input {

Answer answer_of(const term::KeyEvent& key, QuestionKeys keys) {
  using term::char_key;
  if (term::one_of(key, {char_key(U'y'), char_key(U'Y')})) return Answer::Yes;
  if (keys.enter_agrees && term::one_of(key, {term::named_key(term::KeyCode::Enter)})) return Answer::Yes;
  // With others_cancel set, every key that is not a yes is a no, so Esc and n need no test of
  // their own.
  if (keys.others_cancel) return Answer::No;
  if (term::one_of(key, {term::named_key(term::KeyCode::Esc), char_key(U'n'), char_key(U'N')})) return Answer::No;
  return Answer::Undecided;
}

}  // namespace kestrel::input
