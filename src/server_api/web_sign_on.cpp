/*
 * Redeems a one-time sign-on code against the launcher database. The code is normalised and looked
 * up among unused, unexpired rows. It is then marked used with a conditional update, and only
 * after that tied to an account, checked for a ban and given a fresh random token. The prompt
 * route only shows the window and asks the page for a code.
 */
#include "server_api/web_sign_on.h"

#include <optional>

#include "common/text.h"
#include "server_api/db_helpers.h"
#include "server_api/password_hash.h"

namespace server_api {

namespace {

constexpr std::size_t kMinCodeBytes = 6;
constexpr std::size_t kMaxCodeBytes = 16;
constexpr std::size_t kTokenRandomBytes = 16;

const char* const kCodeNotUsable = "SSO kodunun süresi dolmuş veya daha önce kullanılmış.";

// The query upper-cases the stored code to match the normalised input; if several rows match, the
// newest one wins.
const char* const kFindCode =
    "SELECT id, user_id, username FROM login_codes WHERE UPPER(code) = ? AND used_at IS NULL "
    "AND expires_at >= NOW() ORDER BY id DESC LIMIT 1";
const char* const kAccountColumns =
    "SELECT id, username, email, role, is_banned, IFNULL(CAST(credits AS CHAR), '0.00') FROM users ";

// The code's account by its id; by its stored name only when no account has that id.
Result<std::optional<DbRow>> find_code_account(DbConnection& connection, std::int64_t user_id,
                                               const std::string& username) {
  // The account is looked up by id first; the code's stored username is used only when no row has
  // that id.
  auto by_id = connection.execute(std::string(kAccountColumns) + "WHERE id = ?", {user_id});
  if (!by_id) return by_id.take_error();
  if (!by_id->rows.empty()) return std::optional<DbRow>(std::move(by_id->rows[0]));
  auto by_name = connection.execute(std::string(kAccountColumns) + "WHERE username = ? ORDER BY id LIMIT 1",
                                    {username});
  if (!by_name) return by_name.take_error();
  if (by_name->rows.empty()) return std::optional<DbRow>();
  return std::optional<DbRow>(std::move(by_name->rows[0]));
}

}  // namespace

JsonAnswer redeem_web_sso_code(const std::string& code) {
  // " abc123 " becomes "ABC123". The length is checked in bytes, from 6 to 16.
  std::string normalized = text::to_upper_ascii(text::trim(code));
  if (normalized.size() < kMinCodeBytes || normalized.size() > kMaxCodeBytes) {
    return json_failure(400, "Geçersiz SSO kodu.");
  }
  auto connection = launcher_connection();
  if (!connection) return json_failure(500, connection.error());
  auto found = connection->execute(kFindCode, {normalized});
  if (!found) return json_failure(500, db_err_message(found.error()));
  if (found->rows.empty()) return json_failure(401, kCodeNotUsable);
  std::int64_t code_id = row_i64(found->rows[0], 0);
  std::int64_t user_id = row_i64(found->rows[0], 1);
  std::string code_username = row_str(found->rows[0], 2);

  // Spent from here on, whatever follows; of exchanges running at once only the one that marks it goes on.
  auto spent = connection->execute("UPDATE login_codes SET used_at = NOW() WHERE id = ? AND used_at IS NULL", {code_id});
  if (!spent) return json_failure(500, db_err_message(spent.error()));
  // Zero affected rows means another exchange marked the code between the select and this update.
  if (spent->affected_rows != 1) return json_failure(401, kCodeNotUsable);

  auto account = find_code_account(*connection, user_id, code_username);
  if (!account) return json_failure(500, db_err_message(account.error()));
  if (!*account) return json_failure(404, "SSO hesabı bulunamadı.");
  const DbRow& row = **account;
  // Column 4 is is_banned, and any nonzero value refuses. By then the code is already spent.
  if (row_i64(row, 4) != 0) return json_failure(403, "Hesabınız yasaklanmıştır.");

  auto random = random_hex(kTokenRandomBytes);
  if (!random) return json_failure(500, random.error());
  std::string token = "ZARNO_SSO_" + *random;
  // The logged id and name come from the account row, not the code row. The log insert that
  // follows ignores its own failure, so it never fails the sign-on.
  std::int64_t id = row_i64(row, 0);
  std::string username = row_str(row, 1);
  (void)connection->execute(
      "INSERT INTO launcher_logs (user_id, username, ip_address, action, details) "
      "VALUES (?, ?, '127.0.0.1', 'sso_login', 'Web SSO kodu ile giriş yapıldı')",
      {id, username});
  // email is null for NULL; role falls back to "Oyuncu", and credits to "0.00" on top of the
  // IFNULL in the select.
  Json user = {{"id", id},
               {"username", username},
               {"email", text_or_null(row_opt_str(row, 2))},
               {"role", row_opt_str(row, 3).value_or("Oyuncu")},
               {"credits", row_opt_str(row, 5).value_or("0.00")},
               {"token", token}};
  // The same token appears inside "user" and next to it.
  return {200, {{"success", true}, {"data", {{"user", std::move(user)}, {"token", token}}}}};
}

HttpAnswer route_web_sso_prompt(const RouteRequest& request) {
  request.shared.window_action(WindowAction::Show);
  request.shared.emit("web-deeplink", {{"action", "sso-prompt"}});
  return respond_json(200, {{"success", true}, {"action", "sso-prompt"}, {"message", "Launcher SSO kod kutucuğu açıldı."}});
}

}  // namespace server_api
