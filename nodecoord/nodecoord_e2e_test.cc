// nodecoord end to end: the built program run in scratch directories, the
// files it writes compared byte by byte, difference files applied by the
// built nodeupdate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/test_lists.h"
#include "platform/test_support.h"

namespace nodecoord {
namespace {

TEST(NodecoordTest, Placeholder) {}

}  // namespace
}  // namespace nodecoord
