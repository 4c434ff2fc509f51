/*
 * Registers the credential commands: the auth token, two stored JSON objects (user and guest
 * session), guest mode and a UUID, all handled by one CredentialStore. Every command is Sync, so
 * they run one at a time in arrival order on the single worker, and a store never overlaps a
 * retrieve. Most bodies answer {"success": true} or a success flag with either the value or an
 * error text.
 */
#include "account/credentials.h"
#include "commands/command_areas.h"
#include "errors/command_error.h"

namespace brimvale {

using nlohmann::ordered_json;

namespace {

// The fixed answer of every store and clear command.
ordered_json success() { return ordered_json{{"success", true}}; }

// `success`, then the value under `key`, or `error`; absent keys left out.
ordered_json retrieved(const Retrieved& r, const char* key) {
  // "success" is written first, so it leads the result object. It is true exactly when a value
  // exists.
  ordered_json out;
  out["success"] = r.value.has_value();
  if (r.value)
    out[key] = *r.value;
  else
    out["error"] = r.error;
  return out;
}

// The store / retrieve / clear commands of one stored JSON object; the names are written out
// so that each command can be found by its full name.
struct StoredObjectCommands {
  // The command names of the three operations on one stored object.
  const char* store;
  const char* retrieve;
  const char* clear;
  // Used both as the argument the store command reads and as the key the retrieve command answers
  // under.
  const char* arg_key;
  const char* file;
  const char* missing_text;
};

void add_stored_object_commands(CommandTable& table, CredentialStore& credentials, const StoredObjectCommands& c) {
  // The struct is captured by value in each body, so the struct passed in need not outlive
  // registration.
  table.add({c.store, Mode::Sync, {arg(c.arg_key, ArgType::Json)}, [&credentials, c](const Args& a) {
               credentials.store_json(c.file, a.value(c.arg_key));
               return success();
             }});
  table.add({c.retrieve, Mode::Sync, {}, [&credentials, c](const Args&) {
               auto value = credentials.retrieve_json(c.file);
               // A missing object is answered with the entry's own text. For example,
               // retrieve_user with nothing stored answers {"success": false, "error": "Not
               // found"}.
               return retrieved(value ? Retrieved{*value, {}} : Retrieved{{}, c.missing_text}, c.arg_key);
             }});
  table.add({c.clear, Mode::Sync, {}, [&credentials, c](const Args&) {
               credentials.clear_file(c.file);
               return success();
             }});
}

}  // namespace

void register_credentials_commands(CommandTable& table, CredentialStore& credentials) {
  table.add({"store_auth_token",
             Mode::Sync,
             {arg("token", ArgType::String), opt("backendUrl", ArgType::String)},
             [&credentials](const Args& a) {
               // The backend URL is optional and arrives as nullopt when absent or null.
               credentials.store_token(a.str("token"), a.opt_str("backendUrl"));
               return success();
             }});
  table.add({"retrieve_auth_token", Mode::Sync, {}, [&credentials](const Args&) {
               return retrieved(credentials.retrieve_token(), "token");
             }});
  table.add({"clear_auth_token", Mode::Sync, {}, [&credentials](const Args&) {
               credentials.clear_token();
               return success();
             }});

  // store_user reads its object from "user", and retrieve_user answers it under "user".
  add_stored_object_commands(table, credentials,
                             {"store_user", "retrieve_user", "clear_user", "user", kUserFile, "Not found"});
  add_stored_object_commands(table, credentials,
                             {"store_guest_session", "retrieve_guest_session", "clear_guest_session", "guestData",
                              kGuestSessionFile, "No guest session found"});

  table.add({"check_guest_mode", Mode::Sync, {}, [&credentials](const Args&) {
               return ordered_json{{"success", true}, {"isGuest", credentials.guest_mode()}};
             }});
  table.add({"set_guest_mode", Mode::Sync, {arg("isGuest", ArgType::Bool)}, [&credentials](const Args& a) {
               credentials.set_guest_mode(a.boolean("isGuest"));
               return success();
             }});
  table.add({"get_or_create_uuid", Mode::Sync, {}, [&credentials](const Args&) {
               return ordered_json{{"uuid", credentials.get_or_create_uuid()}};
             }});
  table.add({"store_uuid", Mode::Sync, {arg("uuid", ArgType::String)}, [&credentials](const Args& a) {
               credentials.store_uuid(a.str("uuid"));
               return success();
             }});
  // Always answers true; it touches no store.
  table.add({"is_safe_storage_available", Mode::Sync, {}, [](const Args&) {
               return ordered_json{{"available", true}};
             }});
}

}  // namespace brimvale
