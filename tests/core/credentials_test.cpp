/*
 * Drives the app's credential commands through the fixture's ok and error helpers, comparing each
 * JSON reply as dumped text and inspecting the files left in the data directory. The token tests
 * store with store_auth_token and read back with retrieve_auth_token, so auth_token.dpapi is the
 * state carried between steps. Other tests cover the user and guest-session JSON files, the guest
 * flag and the device UUID file. The test that points XDG_CONFIG_HOME elsewhere restores it before
 * reading the token again.
 */
#include "platform/files.h"
#include "test_support.h"

namespace brimvale::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class CredentialsTest : public AppFixture {
protected:
  // Tests write raw bytes to this path to simulate damaged or foreign token data.
  fs::path token_file() const { return data_dir() / "auth_token.dpapi"; }
  // The configured backend URL, used as the reference that a stored backendUrl is compared
  // against.
  std::string reference() const { return app_->config.backend_url; }
};

TEST_F(CredentialsTest, TokenIsTrimmedProtectedAndReadBack) {
  // Before any store, the missing file is reported as an unsuccessful result, not as an error
  // reply.
  EXPECT_EQ(ok("retrieve_auth_token").dump(), R"({"success":false,"error":"No token"})");
  // Whitespace-only input is rejected with an error code, unlike a token that is merely absent.
  auto e = error("store_auth_token", {{"token", "   "}});
  EXPECT_EQ(e.dump(), R"({"code":"INVALID_TOKEN","message":"Authentication token is required."})");
  // Leading spaces and the trailing space and newline are stripped, so the stored value is
  // secret-abc.
  EXPECT_EQ(ok("store_auth_token", {{"token", "  secret-abc \n"}}).dump(), R"({"success":true})");
  // The raw file must not contain the token text, showing the bytes are transformed before they
  // are written.
  EXPECT_EQ(read_text(token_file()).find("secret-abc"), std::string::npos) << "token stored in the clear";
  EXPECT_EQ(ok("retrieve_auth_token").dump(), R"({"success":true,"token":"secret-abc"})");
  EXPECT_EQ(ok("clear_auth_token").dump(), R"({"success":true})");
  // Clearing removes the file itself rather than emptying it.
  EXPECT_FALSE(fs::exists(token_file()));
  EXPECT_EQ(ok("retrieve_auth_token")["error"], "No token");
}

TEST_F(CredentialsTest, UnreadableTokenBytesAreReportedInTheResult) {
  // Both a long plain-text file and a one-byte file must give the same decrypt failure as a
  // result, not as an error reply.
  for (std::string bytes : {std::string("not protected data at all, long enough to look real"), std::string("x")}) {
    write_text(token_file(), bytes);
    EXPECT_EQ(ok("retrieve_auth_token").dump(), R"({"success":false,"error":"Decrypt token failed."})");
  }
  // An empty file counts as no token rather than as a decrypt failure.
  write_text(token_file(), "");
  EXPECT_EQ(ok("retrieve_auth_token")["error"], "No token");
}

TEST_F(CredentialsTest, ATokenFromAnotherUsersKeyCannotBeRead) {
  ok("store_auth_token", {{"token", "abc"}});
  // Another user: a different key folder.
  TempDir other;
  ::setenv("XDG_CONFIG_HOME", other.path().c_str(), 1);
  // With the config home pointed at an empty folder the key differs, so the stored bytes cannot be
  // decrypted.
  EXPECT_EQ(ok("retrieve_auth_token")["error"], "Decrypt token failed.");
  ::setenv("XDG_CONFIG_HOME", (home() / "config").c_str(), 1);
  // Restoring the folder makes the same file readable again, so the failed read left the token
  // file in place.
  EXPECT_EQ(ok("retrieve_auth_token")["token"], "abc");
}

TEST_F(CredentialsTest, BackendUrlIsNormalisedAndAForeignBackendSignsOut) {
  struct Case {
    std::string given;
    bool keeps_sign_in;
  };
  // Surrounding spaces and trailing slashes are ignored, and so is the reference with its last
  // character dropped; only a different host signs out.
  const Case cases[] = {
      {"  " + reference() + "///  ", true},
      {reference().substr(0, reference().size() - 1), true},
      {"   ", true},  // blank: authBackendUrl left as it is
      {"https://other.example/", false},
  };
  for (const auto& c : cases) {
    // A user is stored each round so the foreign case can check that user.json is removed on
    // sign-out.
    ok("store_user", {{"user", {{"id", 7}}}});
    ok("store_auth_token", {{"token", "tok"}, {"backendUrl", c.given}});
    auto r = ok("retrieve_auth_token");
    if (c.keeps_sign_in) {
      EXPECT_EQ(r["token"], "tok") << c.given;
      continue;
    }
    // The retrieve after a foreign URL signs out: token and user files are deleted and
    // authBackendUrl is written as null in state.json.
    EXPECT_EQ(r.dump(), R"({"success":false,"error":"Backend URL changed"})");
    EXPECT_FALSE(fs::exists(token_file()));
    EXPECT_FALSE(fs::exists(data_dir() / "user.json"));
    EXPECT_NE(read_text(data_dir() / "state.json").find("\"authBackendUrl\": null"), std::string::npos);
    EXPECT_EQ(ok("retrieve_auth_token")["error"], "No token");
  }
}

TEST_F(CredentialsTest, UserAndGuestObjectsRoundTripAndReportMissingFiles) {
  struct Case {
    const char* noun;
    const char* key;
    const char* missing;
  };
  // Each case gives the command suffix, the JSON key that carries the object, and the error text
  // for a missing file.
  const Case cases[] = {{"user", "user", "Not found"}, {"guest_session", "guestData", "No guest session found"}};
  for (const auto& c : cases) {
    const std::string store = std::string("store_") + c.noun, retrieve = std::string("retrieve_") + c.noun,
                      clear = std::string("clear_") + c.noun;
    EXPECT_EQ(ok(retrieve).dump(), std::string(R"({"success":false,"error":")") + c.missing + "\"}");
    // Non-ASCII text and a nested array check that the object survives the write and read
    // unchanged.
    json value = {{"name", "Ünïcode"}, {"roles", {"a", "b"}}};
    ok(store, {{c.key, value}});
    auto r = ok(retrieve);
    EXPECT_EQ(r["success"], true);
    EXPECT_EQ(json(r[c.key]), value);
    ok(clear);
    ok(clear);  // clearing twice is fine
    EXPECT_EQ(ok(retrieve)["success"], false);
  }
  // A malformed user file gives an IO_ERROR reply, and the failed read leaves the file as it was.
  write_text(data_dir() / "user.json", "{broken");
  EXPECT_EQ(error("retrieve_user")["code"], "IO_ERROR");
  EXPECT_EQ(read_text(data_dir() / "user.json"), "{broken");
}

TEST_F(CredentialsTest, UserFileIsPrettyPrintedWithTwoSpaces) {
  ok("store_user", {{"user", {{"id", 1}}}});
  // Exact file text: two-space indent and no trailing newline.
  EXPECT_EQ(read_text(data_dir() / "user.json"), "{\n  \"id\": 1\n}");
}

TEST_F(CredentialsTest, GuestModeFlag) {
  ok("set_guest_mode", {{"isGuest", true}});
  EXPECT_EQ(ok("check_guest_mode").dump(), R"({"success":true,"isGuest":true})");
  EXPECT_EQ(ok("is_safe_storage_available").dump(), R"({"available":true})");
}

TEST_F(CredentialsTest, DeviceUuidIsCreatedOnceAndReplaceable) {
  const std::string first = ok("get_or_create_uuid")["uuid"];
  // 36 characters with '4' at index 14 is the hyphenated text form of a version 4 UUID.
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(first[14], '4');
  EXPECT_EQ(first, first.substr(0, 36));
  // The second call returns the stored value instead of creating a new one.
  EXPECT_EQ(ok("get_or_create_uuid")["uuid"], first);

  // A file holding only a newline counts as empty, so a new UUID is created and written without a
  // trailing newline.
  write_text(data_dir() / "device_uuid", "\n");
  const std::string second = ok("get_or_create_uuid")["uuid"];
  EXPECT_NE(second, first);
  EXPECT_EQ(read_text(data_dir() / "device_uuid"), second);

  EXPECT_EQ(error("store_uuid", {{"uuid", " \t"}}).dump(), R"({"code":"INVALID_UUID","message":"UUID is required."})");
  // store_uuid trims the value but does not check its format.
  ok("store_uuid", {{"uuid", "  not-a-uuid  "}});
  EXPECT_EQ(ok("get_or_create_uuid")["uuid"], "not-a-uuid");
}

}  // namespace
}  // namespace brimvale::test
