#include "FSUtils.h"
#include <gtest/gtest.h>
TEST(FileSizeToStr, Placeholder) { SUCCEED(); }
