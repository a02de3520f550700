#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "app/notice.hpp"
#include "main/startup/add_account.hpp"
#include "main/startup/boot.hpp"
#include "main/startup/error_dialog.hpp"
#include "vault/vault.hpp"

// From program start to one chosen account: first run, or unlock and the picker.
namespace kestrel::main {
namespace {

using Booted = Result<std::optional<BootResult>>;

// Anything at the path counts, a dangling link too; a path that cannot be examined does not.
bool something_at(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::exists(status);
}

bool vault_present() { return something_at(vault::vault_path()) || something_at(vault::legacy_vault_path()); }

// The accounts the picker lists: the vault's as last read or saved, which holds the changes of
// other processes too, then those added in this run whose save failed, which the store keeps
// until a save writes them. A save that fails changes nothing else: a delete that was not saved
// deletes nothing.
struct PickerList {
  std::vector<vault::Account> saved;
  const vault::Vault* store;

  std::vector<vault::Account> all() const {
    std::vector<vault::Account> out = saved;
    for (const vault::Account& account : store->unsaved())
      if (!vault::lists_user(out, account.user_id)) out.push_back(account.clone());
    return out;
  }
};

// Says why a save failed, in the error box and then in the picker over the list it keeps. Fails
// only when the error box does.
async::awaitable<Status> say_save_failed(DialogContext& context, const Error& failure, std::string& notice) {
  notice = fmt::format("{}: {}", app::save_failed, failure.chain());
  co_return co_await error_dialog(context, notice);
}

async::awaitable<Booted> first_run(DialogContext& context) {
  auto password = co_await new_password_screen(context);
  if (!password) co_return std::move(password).error();
  if (!*password) co_return std::nullopt;
  // The dialog's own check verified the token: the session starts with the user it read, and no
  // signing-in box follows.
  auto added = co_await add_verified_account(context);
  if (!added) co_return std::move(added).error();
  if (!*added) co_return std::nullopt;
  std::string user_id = (*added)->account.user_id;
  std::vector<vault::Account> accounts{(*added)->account.clone()};
  vault::Vault store;
  if (auto saved = store.save((*password)->view(), vault::AddAccount{std::move((*added)->account)})) {
    accounts = std::move(*saved);
  } else {
    std::string said;  // the account goes on unsaved for this run
    if (Status told = co_await say_save_failed(context, saved.error(), said); !told) co_return std::move(told).error();
  }
  co_return BootResult{std::move(accounts), std::move(user_id), std::move(**password), std::move((*added)->me),
                       std::move(store)};
}

// Adds an account from the picker, or to an empty list, and saves it; an account listed already
// is dropped with `notice` saying so, unless it is listed "not saved": adding it again tries its
// save once more. False when the user cancelled an add to an empty list: start-up then ends.
async::awaitable<Result<bool>> add_and_save(DialogContext& context, vault::Vault& store, const crypto::SecretText& password,
                                            PickerList& list, std::string& notice) {
  const std::vector<vault::Account> before = list.all();
  auto added = co_await add_account_screen(context);
  if (!added) co_return std::move(added).error();
  if (!*added) co_return !before.empty();
  if (vault::lists_user(before, (*added)->user_id) && !vault::lists_user(store.unsaved(), (*added)->user_id)) {
    notice = app::already_added_notice((*added)->username);
    co_return true;
  }
  auto saved = store.save(password.view(), vault::AddAccount{std::move(**added)});
  if (saved) {
    list.saved = std::move(*saved);
    co_return true;
  }
  if (Status told = co_await say_save_failed(context, saved.error(), notice); !told) co_return std::move(told).error();
  co_return true;
}

// Deletes the account from the vault and, once that is saved, from the list.
async::awaitable<Status> delete_and_save(DialogContext& context, vault::Vault& store, const crypto::SecretText& password,
                                         PickerList& list, const std::string& user_id, std::string& notice) {
  auto saved = store.save(password.view(), vault::DeleteAccount{user_id});
  if (!saved) co_return co_await say_save_failed(context, saved.error(), notice);
  list.saved = std::move(*saved);
  co_return Status{};
}

// Signs in with the account: its own user once verified, none to go back to the picker (after
// the error box when the check failed).
async::awaitable<Result<std::optional<types::User>>> sign_in(DialogContext& context, const vault::Account& account) {
  auto signed_in = co_await authenticate_screen(context, account.clone());
  if (!signed_in) co_return std::move(signed_in).error();
  if (signed_in->kind == SignIn::Kind::Verified) co_return std::move(signed_in->me);
  if (signed_in->kind == SignIn::Kind::Failed) {
    const std::string message = fmt::format("auth failed: {}", signed_in->failure);
    if (Status told = co_await error_dialog(context, message); !told) co_return std::move(told).error();
  }
  co_return std::nullopt;
}

// The picker and what its choices lead to, until an account is signed in or the user quits.
async::awaitable<Booted> choose_account(DialogContext& context, crypto::SecretText password, vault::Vault store,
                                        std::vector<vault::Account> unlocked) {
  PickerList list{std::move(unlocked), &store};
  std::string notice;
  for (;;) {
    std::vector<vault::Account> accounts = list.all();
    Result<bool> stay = true;
    if (accounts.empty()) {
      stay = co_await add_and_save(context, store, password, list, notice);
    } else {
      auto choice = co_await picker_screen(context, accounts, store.unsaved(), std::exchange(notice, {}));
      if (!choice) co_return std::move(choice).error();
      switch (choice->kind) {
        case PickerChoice::Kind::Quit: co_return std::nullopt;
        case PickerChoice::Kind::Add: stay = co_await add_and_save(context, store, password, list, notice); break;
        case PickerChoice::Kind::Delete: {
          const std::string& user_id = accounts[choice->index].user_id;
          if (Status told = co_await delete_and_save(context, store, password, list, user_id, notice); !told)
            co_return std::move(told).error();
          break;
        }
        case PickerChoice::Kind::SignIn: {
          auto me = co_await sign_in(context, accounts[choice->index]);
          if (!me) co_return std::move(me).error();
          if (!*me) break;
          std::string user_id = accounts[choice->index].user_id;
          co_return BootResult{std::move(accounts), std::move(user_id), std::move(password), std::move(*me),
                               std::move(store)};
        }
      }
    }
    if (!stay) co_return std::move(stay).error();
    if (!*stay) co_return std::nullopt;
  }
}

}  // namespace

async::awaitable<Booted> boot(DialogContext& context) {
  if (!vault_present()) co_return co_await first_run(context);
  auto unlocked = co_await unlock_screen(context);
  if (!unlocked) co_return std::move(unlocked).error();
  if (!*unlocked) co_return std::nullopt;
  co_return co_await choose_account(context, std::move((*unlocked)->password), std::move((*unlocked)->store),
                                    std::move((*unlocked)->accounts));
}

}  // namespace kestrel::main
