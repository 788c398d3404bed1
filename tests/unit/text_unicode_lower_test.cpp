#include <gtest/gtest.h>

#include "common/text.h"

namespace {

TEST(Text, LowerCasesUnicodeLetters) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"Notch_99", "notch_99"}, Case{"ÇAĞRI", "çağri"}, Case{"ŞÖÜ", "şöü"},
                        Case{"İstanbul", "i\xCC\x87stanbul"}, Case{"ıI", "ıi"}, Case{"ŸÀ×", "ÿà×"},
                        Case{"ΣΩΆ", "σωά"}, Case{"ПРИВЕТЁ", "приветё"}, Case{"ĽŽ", "ľž"}, Case{"日本", "日本"},
                        Case{"A\xFFZ", "a\xFFz"}}) {
    EXPECT_EQ(text::to_lower_unicode(c.in), c.out) << c.in;
  }
}

}  // namespace
