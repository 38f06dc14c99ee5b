/*
 * Feeds short texts, each as a pointer and a length, to a fresh Update::CKeyValueReply and
 * compares what getValue and getFlag return, so the cases share no state.
 */
#include "update_check/KeyValueReply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyValueReply, FindsKeysAtLineStartsOnly) {
  struct Case {
    std::string text;
    const char* key;
    std::string value;
  } cases[] = {
      {"UPDATE=1\nURL=h/x\n", "URL", "h/x"},
      {"UPDATE = 1", "UPDATE", "1"},
      {"UPDATE==1", "UPDATE", "1"},
      {"UPDATE=1 \r\n", "UPDATE", "1 "},
      {"PRODUCT_PAGE=host/URLs/x\nURL=real/file\n", "URL", "real/file"},
      {"PRODUCT_PAGE=host/URLs/x\n", "URL", ""},
      {"XURL=a\nURLS=b\nURL:c\n", "URL", ""},
      {"a=1\r\nURL=crlf\r\nb=2", "URL", "crlf"},
      {"URL=first\nURL=second\n", "URL", "first"},
      {"URL=to the end", "URL", "to the end"},
      {"URL=", "URL", ""},
      {"URL", "URL", ""},
      {std::string("A=1\0URL=hidden\n", 15), "URL", ""},
      {std::string("URL=cut\0rest", 12), "URL", "cut"},
      {"", "URL", ""},
  };
  // The two texts with a zero byte are built with explicit lengths, so the bytes after it reach
  // the parser: 15 bytes keep "URL=hidden" behind the zero, and it still must not be found.
  for (const Case& c : cases) {
    Update::CKeyValueReply reply(c.text.data(), c.text.size());
    EXPECT_EQ(reply.getValue(c.key), c.value) << c.text;
  }
}

TEST(KeyValueReply, StaysWithinTheGivenLength) {
  const char text[] = "URL=abcdef";
  Update::CKeyValueReply reply(text, 7);  // "URL=abc"
  EXPECT_STREQ(reply.getValue("URL"), "abc");
  Update::CKeyValueReply none(nullptr, 100);
  EXPECT_STREQ(none.getValue("URL"), "");
}

// The value has to be "1" and nothing more. "UPDATE=1 " keeps its trailing space as the value "1
// ", so it does not count.
TEST(KeyValueReply, FlagIsExactlyOne) {
  struct Case {
    const char* text;
    bool flag;
  } cases[] = {{"UPDATE=1", true},   {"UPDATE = 1\n", true}, {"UPDATE==1", true}, {"UPDATE=1 ", false},
               {"UPDATE=10", false}, {"UPDATE=0", false},    {"", false},         {"NOUPDATE=1", false}};
  for (const Case& c : cases) {
    Update::CKeyValueReply reply(c.text, std::char_traits<char>::length(c.text));
    EXPECT_EQ(reply.getFlag("UPDATE"), c.flag) << c.text;
  }
}

}  // namespace
