#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace kestrel::vault {

// One saved account. The fields are also the JSON keys inside the sealed vault, in this order.
struct Account {
  std::string label;     // shown in the account picker and the session switcher
  std::string user_id;   // the service's id of the account's user; keys its live session
  std::string username;  // as verified when the account was added
  std::string token;     // the access token; on disk only inside the sealed vault

  Account clone() const { return *this; }

  friend bool operator==(const Account&, const Account&) = default;
};

// Whether `accounts` holds one of the user `user_id`: a list holds one account per user.
inline bool lists_user(std::span<const Account> accounts, std::string_view user_id) {
  return std::any_of(accounts.begin(), accounts.end(), [&](const Account& a) { return a.user_id == user_id; });
}

}  // namespace kestrel::vault
