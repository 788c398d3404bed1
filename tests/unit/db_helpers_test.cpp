/*
 * Tests the server-side database helpers and KeptPool. The row readers turn any DbValue kind into
 * an integer, a real or text. Driver errors are mapped to fixed caller messages, usernames are
 * normalised, and now_ms reads the controlled clock. KeptPool shares one pool build among
 * concurrent callers and briefly remembers a failure. Tests that depend on time install
 * ScopedClocks so the test moves time itself, and the KeptPool tests inject a builder whose
 * outcome and timing the test steers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include "core/config.h"
#include "core/debug_log.h"
#include "server_api/db_helpers.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"

namespace {

using database::DbDate;
using database::DbRow;
using database::DbTime;
using database::DbValue;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Wraps one value in a one-column row, so each reader can be called with index 0; index 1 is then
// past the end.
DbRow row_of(DbValue value) { return DbRow{{std::move(value)}}; }

TEST(RowReaders, WholeNumbersByKind) {
  struct Case {
    DbValue value;
    std::int64_t expected;
  };
  // Integer reading takes text only as an optional sign followed by digits, within the int64
  // range, and gives 0 otherwise. Unsigned values keep their bits, so 2^64-1 reads as -1. Reals
  // truncate toward zero and saturate at the int64 limits, so -2.9 gives -2 and 1e20 gives kMax,
  // while NaN gives 0. Dates, times and NULL give 0.
  const Case cases[] = {
      {DbValue(), 0},
      {DbValue("42"), 42},
      {DbValue("+42"), 42},
      {DbValue("-42"), -42},
      {DbValue(" 42"), 0},
      {DbValue("42 "), 0},
      {DbValue("12.50"), 0},
      {DbValue(""), 0},
      {DbValue("+"), 0},
      {DbValue("+-4"), 0},
      {DbValue("1e3"), 0},
      {DbValue("9223372036854775807"), kMax},
      {DbValue("9223372036854775808"), 0},
      {DbValue("-9223372036854775808"), kMin},
      {DbValue(std::uint64_t{18446744073709551615u}), -1},
      {DbValue(std::uint64_t{7}), 7},
      {DbValue(-2.9), -2},
      {DbValue(2.9f), 2},
      {DbValue(1e20), kMax},
      {DbValue(-1e300), kMin},
      {DbValue(9223372036854775807.0), kMax},
      {DbValue(std::numeric_limits<double>::infinity()), kMax},
      {DbValue(std::numeric_limits<double>::quiet_NaN()), 0},
      {DbValue(DbDate{2024, 1, 2, 3, 4, 5, 0}), 0},
      {DbValue(DbTime{false, 1, 2, 3, 4, 0}), 0},
  };
  for (const auto& c : cases) {
    // The failure message prints the value through the text reader, or NULL when there is no text.
    EXPECT_EQ(server_api::row_i64(row_of(c.value), 0), c.expected) << server_api::sql_val_to_opt_string(c.value).value_or("NULL");
  }
  EXPECT_EQ(server_api::row_i64(row_of(DbValue(5)), 1), 0);  // past the end
}

TEST(RowReaders, RealNumbersByKind) {
  struct Case {
    DbValue value;
    double expected;
  };
  // Real reading from text accepts signed decimal and exponent forms and infinity spellings, and
  // overflow becomes infinity (1e999). Surrounding blanks and hex such as 0x10 give 0.0, as do
  // NULL and dates.
  const Case cases[] = {
      {DbValue("12.50"), 12.5},   {DbValue("1e3"), 1000.0},  {DbValue("abc"), 0.0},
      {DbValue("-.5"), -0.5},     {DbValue("+2"), 2.0},      {DbValue(" 2"), 0.0},
      {DbValue("2 "), 0.0},       {DbValue(""), 0.0},        {DbValue("0x10"), 0.0},
      {DbValue("1e999"), std::numeric_limits<double>::infinity()},
      {DbValue("-Infinity"), -std::numeric_limits<double>::infinity()},
      {DbValue("INF"), std::numeric_limits<double>::infinity()},
      {DbValue(-5), -5.0},        {DbValue(std::uint64_t{18446744073709551615u}), 18446744073709551615.0},
      {DbValue(0.25f), 0.25},     {DbValue(), 0.0},
      {DbValue(DbDate{2024, 1, 2, 3, 4, 5, 0}), 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server_api::row_f64(row_of(c.value), 0), c.expected) << server_api::sql_val_to_opt_string(c.value).value_or("NULL");
  }
  // NaN never compares equal, so the text "nan" is checked with isnan rather than in the table.
  EXPECT_TRUE(std::isnan(server_api::row_f64(row_of(DbValue("nan")), 0)));
  EXPECT_EQ(server_api::row_f64(row_of(DbValue(1.5)), 3), 0.0);
}

TEST(RowReaders, TextByKind) {
  struct Case {
    DbValue value;
    std::optional<std::string> expected;
  };
  // Text conversion keeps NULL as nullopt and replaces invalid UTF-8 bytes with U+FFFD. Reals
  // print in the shortest fixed form with no exponent, so 3.0 gives 3 and 1.5e-7 gives 0.00000015;
  // floats print their own shortest value, so 0.1f gives 0.1. Dates drop the microseconds and pad
  // the year to four digits. Times print as days plus hh:mm:ss, with a leading minus when
  // negative.
  const Case cases[] = {
      {DbValue(), std::nullopt},
      {DbValue("Çağrı"), "Çağrı"},
      {DbValue(std::string("a\xff" "b")), "a\xEF\xBF\xBD" "b"},
      {DbValue(-5), "-5"},
      {DbValue(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
      {DbValue(0.1), "0.1"},
      {DbValue(0.1f), "0.1"},
      {DbValue(3.0), "3"},
      {DbValue(-2.75), "-2.75"},
      {DbValue(1e20), "100000000000000000000"},
      {DbValue(1.5e-7), "0.00000015"},
      {DbValue(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {DbValue(std::numeric_limits<double>::infinity()), "inf"},
      {DbValue(-std::numeric_limits<float>::infinity()), "-inf"},
      {DbValue(DbDate{2024, 1, 2, 3, 4, 5, 999999}), "2024-01-02T03:04:05Z"},
      {DbValue(DbDate{987, 12, 31, 23, 59, 59, 0}), "0987-12-31T23:59:59Z"},
      {DbValue(DbTime{false, 1, 2, 3, 4, 500}), "1d 02:03:04"},
      {DbValue(DbTime{true, 0, 0, 0, 9, 0}), "-0d 00:00:09"},
  };
  for (const auto& c : cases) {
    // The three text readers must agree: row_opt_str matches the raw conversion, and row_str turns
    // an absent value into an empty string.
    EXPECT_EQ(server_api::sql_val_to_opt_string(c.value), c.expected);
    const DbRow row = row_of(c.value);
    EXPECT_EQ(server_api::row_opt_str(row, 0), c.expected);
    EXPECT_EQ(server_api::row_str(row, 0), c.expected.value_or(""));
  }
  EXPECT_EQ(server_api::row_str(row_of(DbValue("x")), 1), "");
  EXPECT_EQ(server_api::row_opt_str(row_of(DbValue("x")), 1), std::nullopt);
  // The longest fixed forms still come out whole.
  EXPECT_EQ(server_api::sql_val_to_opt_string(DbValue(-1e300)), "-1" + std::string(300, '0'));
  // The smallest denormal, 5e-324, in fixed form is "0.", then 323 zeros, then 5, for 326
  // characters, all of which must come out.
  EXPECT_EQ(server_api::sql_val_to_opt_string(DbValue(std::numeric_limits<double>::denorm_min()))->size(), 326u);
}

TEST(DbErrMessage, CallersGetFixedTextsAndTheServersTextGoesToTheLog) {
  testkit::ScopedHome home;
  // These are the two fixed texts a caller can get besides kDatabaseFailureText.
  const std::string unreachable = "MySQL Sunucusuna bağlanılamadı. Lütfen bağlantı ayarlarını kontrol edin.";
  const std::string denied = "Veritabanı erişim şifresi hatalı.";
  struct Case {
    const char* error;
    std::string expected;
  };
  // Matching is case sensitive, and the connection phrases win over access denied: "Access denied
  // ... timed out" maps to the unreachable text. A plain access-denied error maps to the password
  // text. Anything else maps to kDatabaseFailureText, including an empty string and the mixed-case
  // "access denied, TIMED OUT".
  const Case cases[] = {
      {"Connection refused (os error 111)", unreachable},
      {"operation timed out", unreachable},
      {"Can't connect to server on '127.0.0.1' (115)", unreachable},
      {"Access denied for user 'x'@'127.0.0.1' (using password: YES)", denied},
      {"Access denied ... timed out", unreachable},
      {"access denied, TIMED OUT", server_api::kDatabaseFailureText},
      {"Table 'db.users' doesn't exist", server_api::kDatabaseFailureText},
      {"Data too long for column 'message_text' at row 1", server_api::kDatabaseFailureText},
      {"", server_api::kDatabaseFailureText},
  };
  for (const auto& c : cases) EXPECT_EQ(server_api::db_err_message(c.error), c.expected) << c.error;
  // The server's own wording never reaches the caller, but it must appear in the debug log, which
  // is read from debug_log::path() under the ScopedHome set up above.
  EXPECT_NE(testkit::read_file(debug_log::path()).find("Data too long for column 'message_text'"),
            std::string::npos);
}

TEST(NormalizeUsername, TrimsUnicodeBlanksAndKeepsOneTo32Bytes) {
  // Sixteen two-byte letters make exactly 32 bytes, so one more letter crosses the limit even
  // though that is only 17 characters.
  const std::string sixteen_two_byte = [] {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "ğ";
    return s;
  }();
  struct Case {
    std::optional<std::string> input;
    std::optional<std::string> expected;
  };
  // Trimming removes Unicode blanks such as ideographic space, no-break space and em space as well
  // as ASCII whitespace, and it keeps inner spaces. The 1-to-32 limit counts UTF-8 bytes after
  // trimming: eight four-byte emoji fit exactly, nine do not. Input that is absent or all blank
  // gives nullopt.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"\u3000\u00a0\t\n", std::nullopt},
      {" Ali ", "Ali"},
      {"\u2003Çağrı\u00a0", "Çağrı"},
      {"İki Kelime", "İki Kelime"},
      {std::string(32, 'a'), std::string(32, 'a')},
      {std::string(33, 'a'), std::nullopt},
      {"  " + std::string(32, 'b') + "  ", std::string(32, 'b')},
      {sixteen_two_byte, sixteen_two_byte},
      {sixteen_two_byte + "ğ", std::nullopt},
      {"😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀"},
      {"😀😀😀😀😀😀😀😀😀", std::nullopt},
  };
  for (const auto& c : cases) {
    auto input = c.input ? std::optional<std::string_view>(*c.input) : std::nullopt;
    EXPECT_EQ(server_api::normalize_username(input), c.expected) << c.input.value_or("(none)");
  }
}

TEST(NowMs, MillisecondsSinceTheEpochAndZeroBefore) {
  // Wall time is set to 1'700'000'000'123 ms plus 999 µs, and now_ms truncates rather than rounds,
  // so it reports ...123.
  testkit::ScopedClocks clocks(clocks::WallTime(std::chrono::milliseconds(1'700'000'000'123)) +
                               std::chrono::microseconds(999));
  EXPECT_EQ(server_api::now_ms(), static_cast<unsigned __int128>(1'700'000'000'123));
  // Moving back 1'700'000'000'124 ms leaves the clock 1 µs before the epoch, where now_ms reports
  // 0 instead of wrapping.
  clocks.jump_wall(-std::chrono::milliseconds(1'700'000'000'124));
  EXPECT_EQ(server_api::now_ms(), 0u);
}

// A builder that fails (or succeeds) when released, counting its attempts.
struct FakeBuilds {
  // Atomic because the builder runs on whichever caller thread makes the attempt, while the test
  // thread polls the count.
  std::atomic<int> attempts{0};
  std::promise<void> release;
  // Every attempt blocks on this until release is set; a single set_value frees it, and later
  // attempts return at once.
  std::shared_future<void> released = release.get_future().share();
  bool succeed = false;

  database::KeptPool::Builder builder() {
    return [this](const database::DbSettings&) -> Result<database::DbPoolHandle> {
      ++attempts;
      released.wait();
      // Success returns an empty handle; the tests only check ok().
      if (succeed) return database::DbPoolHandle(nullptr);
      return fail("Can't connect to server on '10.0.0.1' (110)");
    };
  }
};

TEST(KeptPool, WaitersShareOneFailedAttemptAndTheFailureIsReusedBriefly) {
  testkit::ScopedClocks clocks(clocks::WallTime{});
  FakeBuilds builds;
  std::string host = "10.0.0.1";
  database::KeptPool kept(
      [&] {
        database::DbSettings settings;
        settings.host = host;
        return settings;
      },
      builds.builder());

  std::vector<std::future<Result<database::DbPoolHandle>>> callers;
  // Eight callers start at once. The yield loop waits until one of them is inside the builder, and
  // the sleep gives the rest time to reach get() while that attempt is still blocked.
  for (int i = 0; i < 8; ++i) callers.push_back(std::async(std::launch::async, [&] { return kept.get(); }));
  while (builds.attempts.load() == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the others queue behind the attempt
  builds.release.set_value();
  for (auto& caller : callers) {
    auto outcome = caller.get();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Can't connect to server on '10.0.0.1' (110)");
  }
  // One build served all eight callers, and each got the same error text.
  EXPECT_EQ(builds.attempts.load(), 1);

  // Within the short window the same settings get the remembered failure at once.
  EXPECT_FALSE(kept.get().ok());
  EXPECT_EQ(builds.attempts.load(), 1);
  // Changed settings are tried at once; after the window the old ones are tried again.
  host = "10.0.0.2";
  // With the host changed, the remembered failure does not apply, so a second attempt runs at once
  // and, since the release is already set, returns at once.
  EXPECT_FALSE(kept.get().ok());
  EXPECT_EQ(builds.attempts.load(), 2);
  // Three seconds of test-controlled time carry the old settings past the failure window, so get
  // builds again, and this time the build succeeds.
  clocks.advance(std::chrono::seconds(3));
  builds.succeed = true;
  EXPECT_TRUE(kept.get().ok());
  EXPECT_EQ(builds.attempts.load(), 3);
  // A kept pool is never built again; reset forgets it.
  EXPECT_TRUE(kept.get().ok());
  EXPECT_EQ(builds.attempts.load(), 3);
  kept.reset();
  EXPECT_TRUE(kept.get().ok());
  EXPECT_EQ(builds.attempts.load(), 4);
}

TEST(KeptPool, ABuildThatThrowsIsAFailedAttemptNotAStuckOne) {
  int attempts = 0;
  database::KeptPool kept([] { return database::DbSettings{}; },
                            [&](const database::DbSettings&) -> Result<database::DbPoolHandle> {
                              // The first build throws; get reports it as a failed result that
                              // carries the exception's message, rather than leaving the attempt
                              // in progress.
                              if (++attempts == 1) throw std::runtime_error("out of memory");
                              return database::DbPoolHandle(nullptr);
                            });
  auto first = kept.get();
  ASSERT_FALSE(first.ok());
  EXPECT_NE(first.error().find("out of memory"), std::string::npos);
  // After the throw the pool is not stuck: reset followed by get runs a second build, which
  // succeeds.
  kept.reset();
  EXPECT_TRUE(kept.get().ok());
}

}  // namespace
