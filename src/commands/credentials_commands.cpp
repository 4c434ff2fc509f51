#include "errors/command_error.h"
#include "commands/command_areas.h"
#include "account/credentials.h"

namespace brimvale {

using nlohmann::ordered_json;

namespace {

ordered_json success() { return ordered_json{{"success", true}}; }

// `success`, then the value under `key`, or `error`; absent keys left out.
ordered_json retrieved(const Retrieved& r, const char* key) {
  ordered_json out;
  out["success"] = r.value.has_value();
  if (r.value) out[key] = *r.value;
  else out["error"] = r.error;
  return out;
}

// Registers the store / retrieve / clear trio of one stored JSON object.
void add_json_object_commands(CommandTable& table, CredentialStore& credentials, const std::string& noun, const char* arg_key,
                              const char* file, const char* missing_text) {
  table.add({"store_" + noun, Mode::Sync, {arg(arg_key, ArgType::Json)}, [&credentials, arg_key, file](const Args& a) {
               credentials.store_json(file, a.value(arg_key));
               return success();
             }});
  table.add({"retrieve_" + noun, Mode::Sync, {}, [&credentials, arg_key, file, missing_text](const Args&) {
               auto value = credentials.retrieve_json(file);
               return retrieved(value ? Retrieved{*value, {}} : Retrieved{{}, missing_text}, arg_key);
             }});
  table.add({"clear_" + noun, Mode::Sync, {}, [&credentials, file](const Args&) {
               credentials.clear_file(file);
               return success();
             }});
}

}  // namespace

void register_credentials_commands(CommandTable& table, CredentialStore& credentials) {
  table.add({"store_auth_token", Mode::Sync, {arg("token", ArgType::String), opt("backendUrl", ArgType::String)},
             [&credentials](const Args& a) {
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

  add_json_object_commands(table, credentials, "user", "user", kUserFile, "Not found");
  add_json_object_commands(table, credentials, "guest_session", "guestData", kGuestSessionFile, "No guest session found");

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
  table.add({"is_safe_storage_available", Mode::Sync, {}, [](const Args&) {
               return ordered_json{{"available", true}};
             }});
}

}  // namespace brimvale
