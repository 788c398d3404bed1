/*
 * Local sign-in and registration against the users table. Each route takes a connection from
 * launcher_connection, runs parameterised queries and turns database failures into 500 answers
 * through db_err_message. Sign-in looks up one row by name or e-mail, checks the ban flag before
 * the password, then records the sign-in. Registration either claims a row that has no password
 * yet or inserts a new one, hashing the password first. The body overloads validate the fields and
 * call these two.
 */
#include "server_api/account_routes.h"

#include "common/text.h"
#include "server_api/db_helpers.h"
#include "server_api/password_hash.h"

namespace server_api {

namespace {

// Byte counts, not characters: "çö" is 4 bytes and passes the 3-byte minimum.
constexpr std::size_t kMinRegisterNameBytes = 3;
constexpr std::size_t kMinPasswordBytes = 4;
constexpr std::size_t kMaxEmailChars = 255;

// Also written as a literal in the INSERT below and used when a row's role is null.
const char* const kDefaultRole = "Oyuncu";
// One message for an unknown name, a row without a password and a wrong password.
const char* const kWrongLogin = "Kullanıcı adı veya şifre hatalı.";
const char* const kAlreadyRegistered = "Bu kullanıcı adı zaten kayıtlı.";

// The user-name match first, so another account whose e-mail equals this name never wins.
const char* const kLoginQuery =
    "SELECT id, username, password_hash, email, role, is_banned, IFNULL(CAST(credits AS CHAR), '0.00') FROM users "
    "WHERE username = ? OR email = ? "
    "ORDER BY username = ? DESC, id LIMIT 1";

// The two bookkeeping writes of a sign-in; neither may turn it into a failure.
void record_login(DbConnection& connection, std::int64_t id, const std::string& username,
                  const std::string& client_address) {
  (void)connection.execute("UPDATE users SET last_ip = ?, last_login = NOW() WHERE id = ?", {client_address, id});
  (void)connection.execute(
      "INSERT INTO launcher_logs (user_id, username, ip_address, action, details) "
      "VALUES (?, ?, ?, 'login', 'Launcher oturum açtı')",
      {id, username, client_address});
}

// Sign-up answer; the role is always the default, and an absent e-mail becomes JSON null.
JsonAnswer registered(std::uint64_t id, const std::string& name, const std::optional<std::string>& email) {
  return {200,
          {{"success", true},
           {"message", "Kayıt başarılı!"},
           {"data", {{"id", id}, {"username", name}, {"email", text_or_null(email)}, {"role", kDefaultRole}}}}};
}

// Trimmed and cut to 255 characters; a missing, non-string or blank e-mail becomes nullopt and is
// stored as SQL NULL.
std::optional<std::string> register_email(const Json& body) {
  auto email = body_text(body, "email");
  if (!email) return std::nullopt;
  std::string trimmed = first_chars(text::trim(*email), kMaxEmailChars);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

JsonAnswer route_auth_login(const std::string& name_or_email, const std::string& password,
                            const std::string& client_address) {
  auto connection = launcher_connection("Veritabanı bağlantısı başarısız.");
  if (!connection) return json_failure(500, connection.error());
  auto found = connection->execute(kLoginQuery, {name_or_email, name_or_email, name_or_email});
  if (!found) return json_failure(500, db_err_message(found.error()));
  // No matching row gives the same 401 as a wrong password.
  if (found->rows.empty()) return json_failure(401, kWrongLogin);
  const DbRow& row = found->rows[0];
  // A row with a null password_hash has no password to check and is refused with the same 401.
  auto stored = row_opt_str(row, 2);
  if (!stored) return json_failure(401, kWrongLogin);
  // Before the password: a banned account learns it is banned whatever it typed.
  if (row_i64(row, 5) != 0) return json_failure(403, "Hesabınız askıya alınmıştır / yasaklanmıştır.");
  if (!verify_password(password, *stored)) return json_failure(401, kWrongLogin);

  std::int64_t id = row_i64(row, 0);
  std::string username = row_str(row, 1);
  // The results of both writes are discarded, so a failed log still yields a 200.
  record_login(*connection, id, username, client_address);
  // A null role falls back to the default role and null credits to "0.00".
  Json data = {{"id", id},
               {"username", username},
               {"email", text_or_null(row_opt_str(row, 3))},
               {"role", row_opt_str(row, 4).value_or(kDefaultRole)},
               {"credits", row_opt_str(row, 6).value_or("0.00")},
               {"token", password}};
  return {200, {{"success", true}, {"message", "Giriş başarılı!"}, {"data", std::move(data)}}};
}

JsonAnswer route_auth_register(const std::string& name, const std::string& password,
                               const std::optional<std::string>& email) {
  auto connection = launcher_connection("Veritabanı havuzu kurulamadı.");
  if (!connection) return json_failure(500, connection.error());
  // With several rows of the name, the lowest id is the one examined.
  auto found = connection->execute("SELECT id, password_hash FROM users WHERE username = ? ORDER BY id",
                                   {name});
  if (!found) return json_failure(500, db_err_message(found.error()));
  // Hashed before the branch, because both the update and the insert store it; a hashing failure
  // is a 500.
  auto stored = hash_password(password);
  if (!stored) return json_failure(500, stored.error());
  DbValue email_value = email ? DbValue(*email) : DbValue(nullptr);

  if (!found->rows.empty()) {
    const DbRow& row = found->rows[0];
    // A row that already has a password means the name is taken.
    if (row_opt_str(row, 1)) return json_failure(400, kAlreadyRegistered);
    auto id = static_cast<std::uint64_t>(row_i64(row, 0));
    // Only while the row still has no password: of two registrations at once, the second changes nothing.
    auto updated = connection->execute(
        "UPDATE users SET password_hash = ?, email = ? WHERE id = ? AND password_hash IS NULL",
        {*stored, email_value, id});
    if (!updated) return json_failure(500, db_err_message(updated.error()));
    // Zero affected rows means another registration set the hash between the SELECT and this
    // UPDATE.
    if (updated->affected_rows != 1) return json_failure(400, kAlreadyRegistered);
    return registered(id, name, email);
  }

  auto inserted = connection->execute(
      "INSERT INTO users (username, password_hash, email, role) VALUES (?, ?, ?, 'Oyuncu')",
      {name, *stored, email_value});
  if (!inserted) return json_failure(500, db_err_message(inserted.error()));
  // The new row's id comes from the insert itself, not from another query.
  return registered(inserted->insert_id, name, email);
}

JsonAnswer route_auth_login(const Json& body, const std::string& client_address) {
  auto name = user_name(body_text(body, "username"));
  auto password = body_text(body, "password");
  // An empty password is refused here, before the database is opened.
  if (!name || !password || password->empty()) return json_failure(400, "Kullanıcı adı ve şifre gereklidir.");
  return route_auth_login(*name, *password, client_address);
}

JsonAnswer route_auth_register(const Json& body) {
  auto name = user_name(body_text(body, "username"));
  // A name under 3 bytes, or one that user_name rejects, gets the same 400.
  if (!name || name->size() < kMinRegisterNameBytes) {
    return json_failure(400, "Geçersiz kullanıcı adı (3-32 karakter).");
  }
  auto password = body_text(body, "password");
  // A missing or non-string password also fails this check.
  if (!password || password->size() < kMinPasswordBytes) {
    return json_failure(400, "Şifre en az 4 karakter olmalıdır.");
  }
  return route_auth_register(*name, *password, register_email(body));
}

// HTTP form of the body overload, with the client address from the request.
HttpAnswer route_auth_login(const RouteRequest& request) {
  return respond_json(route_auth_login(request.body, request.client_address));
}

}  // namespace server_api
