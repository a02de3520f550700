// Writes the seeds of the Gateway, vault and armour targets with the code's own writers, so
// that each starts from inputs the program itself produces or reads every day:
//   build/fuzz/fuzz/fuzz_write_seeds fuzz/seeds
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "fixtures.hpp"
#include "gateway/frames.hpp"
#include "pgp/identity.hpp"
#include "pgp/seal.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "types/message.hpp"
#include "vault/records.hpp"
#include "vault/sealed_file.hpp"

namespace {

using namespace kestrel;
namespace bj = boost::json;
namespace fs = std::filesystem;

// Creates the parent folders first, so no seed folder has to exist beforehand; the stream is
// binary so the zero lead byte, UTF-8 and line breaks go out byte for byte.
void write(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Round-trips a record through the code's own JSON writer and parser, so the seed holds exactly
// the fields the writer emits; it aborts if that text does not parse back.
template <class T>
bj::value value_of(const T& record) {
  auto value = json::parse(json::write(record));
  if (!value) std::abort();
  return *value;
}

// Wraps a payload as a Gateway dispatch frame: op 0, the sequence number, the event name and the
// payload under "d", written with write_sorted like the other frames.
std::string dispatch(std::int64_t sequence, std::string_view name, bj::value d) {
  return json::write_sorted(bj::object{{"op", 0}, {"s", sequence}, {"t", name}, {"d", std::move(d)}});
}

// The ids tie the frames together: user 101 sends message 900 in channel 300 and is in voice
// channel 400 of guild 200, so the later frames refer to records the ready and guild_create frames
// bring.
void gateway_seeds(const fs::path& folder) {
  const types::User me{"100", "me", "Me", std::nullopt};
  const types::User ann{"101", "ann", std::nullopt, "0001"};
  types::Message message{"900", "300", ann, "hello \xf0\x9f\x91\x8b", "2024-05-01T12:00:00.123+02:00",
                         types::Nonce::string("nonce-1"), 0, {}};
  message.attachments.push_back({"800", "cat.png", "https://cdn.example/cat.png?ex=1", std::nullopt, "image/png", 64,
                                 48, 2048});
  const bj::value voice_state{{"user_id", "101"}, {"channel_id", "400"}, {"guild_id", "200"},
                              {"self_mute", true}, {"self_deaf", false},
                              {"member", {{"user", value_of(ann)}}}};
  // Each name becomes the seed's file name, with ".json" added; the values are complete frame
  // texts.
  const std::pair<const char*, std::string> frames[] = {
      {"hello", json::write_sorted(bj::object{{"op", 10}, {"d", {{"heartbeat_interval", 41250}}}})},
      {"heartbeat_ack", json::write_sorted(bj::object{{"op", 11}})},
      {"heartbeat_request", json::write_sorted(bj::object{{"op", 1}, {"d", nullptr}})},
      {"reconnect", json::write_sorted(bj::object{{"op", 7}, {"d", nullptr}})},
      {"invalid_session", json::write_sorted(bj::object{{"op", 9}, {"d", false}})},
      {"identify", gateway::identify_frame("token.of.me")},
      {"heartbeat", gateway::heartbeat_frame(41)},
      {"voice_state_command", gateway::voice_state_frame({"200", "400", true, false})},
      {"ready", dispatch(1, "READY", {{"session_id", "sess-1"}, {"user", value_of(me)},
                                      {"presences", {{{"user", {{"id", "101"}}}, {"status", "idle"}}}}})},
      {"guild_create", dispatch(2, "GUILD_CREATE", {{"id", "200"}, {"members", {{{"user", value_of(ann)}}}},
                                                    {"voice_states", {voice_state}}})},
      {"message_create", dispatch(3, "MESSAGE_CREATE", value_of(message))},
      {"message_update", dispatch(4, "MESSAGE_UPDATE", value_of(message))},
      {"message_delete", dispatch(5, "MESSAGE_DELETE", {{"id", "900"}, {"channel_id", "300"}})},
      {"presence_update", dispatch(6, "PRESENCE_UPDATE", {{"user", {{"id", "101"}}}, {"status", "dnd"}})},
      {"voice_state_update", dispatch(7, "VOICE_STATE_UPDATE", voice_state)},
      {"voice_server_update", dispatch(8, "VOICE_SERVER_UPDATE", {{"guild_id", "200"}, {"endpoint", "voice.example:443"},
                                                                  {"token", "vt"}})},
      {"call_create", dispatch(9, "CALL_CREATE", {{"channel_id", "500"}, {"ringing", {"100"}},
                                                  {"voice_states", {{{"user_id", "101"}}}}})},
      {"call_update", dispatch(10, "CALL_UPDATE", {{"channel_id", "500"}, {"ringing", bj::array{}}})},
      {"call_delete", dispatch(11, "CALL_DELETE", {{"channel_id", "500"}})},
  };
  for (const auto& [name, frame] : frames) write(folder / (std::string(name) + ".json"), frame);
}

// One cipher is derived from the fuzz password and salt and used for both lists, with the fuzz
// nonce, the same fixtures vault_open seals under.
void vault_seeds(const fs::path& file_folder, const fs::path& open_folder) {
  auto cipher = vault::VaultCipher::derive(fuzz::vault_password, fuzz::vault_salt);
  if (!cipher) std::abort();
  // An empty list and a two-account list whose entries hold a quoted name and a two-byte UTF-8
  // character.
  const std::vector<std::vector<vault::Account>> lists = {
      {},
      {{"Main \"one\"", "80351110224678912", "nelly", "mfa.abc.def"}, {"Alt", "2", "zo\xc3\xab", "tok2"}},
  };
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const auto text = vault::write_sealed_file(*cipher, fuzz::vault_salt, fuzz::vault_nonce, lists[i]);
    if (!text) std::abort();
    // Gives "accounts_0" and "accounts_2", from the list sizes.
    const auto name = "accounts_" + std::to_string(lists[i].size());
    write(file_folder / (name + ".json"), *text);
    // A first byte of 1 sends the seed down vault_open's clear branch, where any non-zero first
    // byte means the rest is the list in clear.
    write(open_folder / (name + "_clear"), "\x01" + json::write(lists[i]));
    // The sealed bytes are read back from the file text just written, so the "_sealed" seed holds
    // exactly what a file would hold; its zero first byte selects vault_open's sealed branch.
    const auto sealed = vault::read_sealed_file(*text, "vault.json");
    if (!sealed) std::abort();
    write(open_folder / (name + "_sealed"),
          std::string(1, '\0') + std::string(sealed->sealed.begin(), sealed->sealed.end()));
  }
}

// Two identities from fixed secrets; the sender seals a text to the account's public key with a
// fixed nonce, so repeated runs write the same armour.
void armor_seeds(const fs::path& folder) {
  const auto account = pgp::Identity::from_secret(fuzz::account_secret);
  const auto sender = pgp::Identity::from_secret(fuzz::sender_secret);
  const auto sealed = pgp::encrypt_with(sender, fuzz::message_nonce, account.public_key(), "meet at 6 \xe2\x98\x95");
  if (!sealed) std::abort();
  write(folder / "pubkey", sender.armored_pubkey());
  write(folder / "sealed", *sealed);
  // Both armoured blocks are embedded in surrounding chat text, with lines before, between and
  // after them.
  write(folder / "pubkey_then_sealed", "my key:\n" + sender.armored_pubkey() + "\n\n" + *sealed + "\nbye");
}

}  // namespace

// Exits with code 2 and a usage line unless exactly one folder is given; each seed set is written
// to its own subfolder of it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path seeds = argv[1];
  gateway_seeds(seeds / "gateway");
  vault_seeds(seeds / "vault_file", seeds / "vault_open");
  armor_seeds(seeds / "armor");
  return 0;
}
