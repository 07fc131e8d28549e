#include "formats/nodelist_segment.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

TEST(NodelistSegmentTest, Placeholder) {}

}  // namespace
}  // namespace formats
