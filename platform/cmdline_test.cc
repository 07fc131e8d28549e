#include "platform/cmdline.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(CmdLine, IsOptionAloneOrWithEquals) {
  EXPECT_TRUE(IsOption("--index", "--index"));
  EXPECT_TRUE(IsOption("--index=A", "--index"));
  EXPECT_TRUE(IsOption("--index=", "--index"));
  EXPECT_FALSE(IsOption("--indexes", "--index"));
  EXPECT_FALSE(IsOption("--inde", "--index"));
}

TEST(CmdLine, TakeOptionValue) {
  struct Case {
    std::vector<const char*> args;
    bool taken;
    std::string_view value;
    std::size_t at;  // where the index stands after
  } cases[] = {
      {{"--group=MSG", "x"}, true, "MSG", 0},
      {{"--group=", "x"}, true, "", 0},
      {{"--group", "MSG", "x"}, true, "MSG", 1},
      {{"--group", "--check"}, true, "--check", 1},
      {{"--group"}, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::size_t i = 0;
    std::string_view value;
    EXPECT_EQ(TakeOptionValue(c.args, &i, "--group", &value), c.taken);
    if (c.taken) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(i, c.at);
  }
}

TEST(CmdLine, Lines) {
  EXPECT_EQ(Quoted("a b"), "\"a b\"");
  EXPECT_EQ(RefusalLine("tool", "unknown option \"-x\""), "tool: unknown option \"-x\"");
  EXPECT_EQ(HelpLine("--check", 10, "check it"), "  --check     check it\n");
  EXPECT_EQ(HelpLine("--longer-than", 4, "x"), "  --longer-than  x\n");
  EXPECT_EQ(VersionText("tool", "The Tool", "1.0"), "tool (The Tool) 1.0");
}

}  // namespace
}  // namespace platform
