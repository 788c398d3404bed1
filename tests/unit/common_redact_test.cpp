#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/redact.h"

namespace {

TEST(RedactSecrets, HidesValuesAfterSecretKeysAndWebTokens) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--accessToken abc123 --version 1.21", "--accessToken *** --version 1.21"},
      {"--accessToken=abc123", "--accessToken=***"},
      {"Session ID is token:abc:def)", "Session ID is token:***)"},
      {"{\"token\": \"s3cr3t\", \"user\": \"ali\"}", "{\"token\": \"***\", \"user\": \"ali\"}"},
      {"GET /api?user=ali&ticket=T-1&x=2", "GET /api?user=ali&ticket=***&x=2"},
      {"Authorization: Bearer abc.def", "Authorization: Bearer ***"},
      {"DB_PASSWORD=hunter2 DB_USER=root", "DB_PASSWORD=*** DB_USER=root"},
      {"-Dzarno.launchTicket=xyz -Xmx2G", "-Dzarno.launchTicket=*** -Xmx2G"},
      {"jwt eyJhbGciOiJI.eyJzdWIiOjF9.c2lnbmF0dXJl end", "jwt *** end"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(redact::secrets(input), expected) << input;
}

TEST(RedactSecrets, HidesTheUserInfoAndSecretLookingPathSegmentsOfLinks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zarno://TOPSECRET@host", "zarno://***@host"},
      {"open https://ali:hunter2@example.org:8080/x?y=1 now", "open https://***@example.org:8080/x?y=1 now"},
      {"zarno://a@b@host/play", "zarno://***@host/play"},
      {"zarno://sso/token/abc123/next", "zarno://sso/token/***/next"},
      {"https://x.example/reset/Ab12Cd34Ef56Gh78Ij90Kl12/done", "https://x.example/reset/***/done"},
      {"zarno://u@h/ticket/t1?token=t2", "zarno://***@h/ticket/***?token=***"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(redact::secrets(input), expected) << input;
  for (const char* text : {"https://x.example/@ali/posts", "mail ali@example.org", "zarno://play/mc.example.org:25565",
                           "https://cdn.modrinth.com/data/AANobbMI/versions/mc1.21.4-0.6.5/sodium-fabric.jar",
                           "https://x.example/abcdefghijklmnopqrstuvwxyz-only-letters"}) {
    EXPECT_EQ(redact::secrets(text), text);
  }
}

TEST(RedactSecrets, LeavesOrdinaryTextAlone) {
  for (const char* text : {"Failed to verify token for user", "[main/INFO]: Loading 42 mods", "password",
                           "Reloading ResourceManager: vanilla, fabric", ""}) {
    EXPECT_EQ(redact::secrets(text), text);
  }
}

}  // namespace
