/*
 * Checks how the launcher's database settings are read from the DB_* environment variables, and
 * how DbValue converts between kinds. Each test sets or clears variables with ScopedEnv objects
 * that last for the test's scope, then calls launcher_db_settings_from_env and compares fields.
 * The tables record exactly which spellings are parsed and which fall back to the built-in
 * defaults.
 */
#include <gtest/gtest.h>

#include "database/database.h"
#include "support/test_support.h"

namespace {

using testkit::ScopedEnv;

TEST(LauncherDbSettings, DefaultsWhenNothingIsSet) {
  // With all seven variables cleared, every field below comes from the defaults; the password is
  // checked only for its length.
  ScopedEnv host("DB_HOST", std::nullopt), port("DB_PORT", std::nullopt), user("DB_USER", std::nullopt),
      password("DB_PASSWORD", std::nullopt), name("DB_NAME", std::nullopt), ssl("DB_SSL", std::nullopt),
      ca("DB_SSL_CA", std::nullopt);
  auto settings = database::launcher_db_settings_from_env();
  EXPECT_EQ(settings.host, "192.0.2.10");
  EXPECT_EQ(settings.port, 3306);
  EXPECT_EQ(settings.user, "morvadi1_launcher");
  EXPECT_EQ(settings.database, "morvadi1_launcher");
  EXPECT_EQ(settings.password.size(), 12u);
  EXPECT_TRUE(settings.tls);
  EXPECT_EQ(settings.initial_connections, 10u);
  EXPECT_EQ(settings.max_connections, 100u);
}

TEST(LauncherDbSettings, PortTable) {
  struct Case {
    const char* value;
    std::uint16_t port;
  };
  // A port is accepted only as an optional leading plus followed by digits, with no blanks around
  // it, in the range 0..65535; anything else falls back to 3306, including overflow, a minus sign
  // and a bare "+". For example "+3307" gives 3307 but " 3307" gives 3306.
  for (const Case& c : {Case{"", 3306}, Case{"abc", 3306}, Case{"-3307", 3306}, Case{" 3307", 3306},
                        Case{"3307 ", 3306}, Case{"65536", 3306}, Case{"99999999999999999999", 3306},
                        Case{"+3307", 3307}, Case{"3307", 3307}, Case{"0", 0}, Case{"65535", 65535}, Case{"+", 3306}}) {
    ScopedEnv port("DB_PORT", c.value);
    EXPECT_EQ(database::launcher_db_settings_from_env().port, c.port) << "'" << c.value << "'";
  }
}

TEST(LauncherDbSettings, TlsOnlyForTheWordTrueInAnyCase) {
  struct Case {
    const char* value;
    bool tls;
  };
  // Only the exact word true, in any letter case, turns TLS on; a trailing blank, "1", "yes" or an
  // empty value leave it off.
  for (const Case& c : {Case{"true", true}, Case{"TRUE", true}, Case{"True", true}, Case{"true ", false},
                        Case{"1", false}, Case{"yes", false}, Case{"false", false}, Case{"", false}}) {
    ScopedEnv ssl("DB_SSL", c.value);
    EXPECT_EQ(database::launcher_db_settings_from_env().tls, c.tls) << "'" << c.value << "'";
  }
}

TEST(LauncherDbSettings, SetValuesAreTakenUnchanged) {
  // Values that are set are used as given, even empty or padded ones; they are neither trimmed nor
  // replaced by defaults.
  ScopedEnv host("DB_HOST", ""), user("DB_USER", " u "), password("DB_PASSWORD", ""), name("DB_NAME", "x y");
  auto settings = database::launcher_db_settings_from_env();
  EXPECT_EQ(settings.host, "");
  EXPECT_EQ(settings.user, " u ");
  EXPECT_EQ(settings.password, "");
  EXPECT_EQ(settings.database, "x y");
}

TEST(DbValue, ConversionsBetweenKinds) {
  // A default DbValue is null and has no text, and text and numbers convert both ways; "17a" is
  // not an integer, and true reads as 1.
  EXPECT_TRUE(database::DbValue().is_null());
  EXPECT_FALSE(database::DbValue().as_text());
  EXPECT_EQ(database::DbValue(42).as_text(), "42");
  EXPECT_EQ(database::DbValue("17").as_int(), 17);
  EXPECT_FALSE(database::DbValue("17a").as_int());
  EXPECT_EQ(database::DbValue(1.5).as_text(), "1.5");
  EXPECT_EQ(database::DbValue("2.25").as_double(), 2.25);
  EXPECT_EQ(database::DbValue(true).as_int(), 1);
}

}  // namespace
