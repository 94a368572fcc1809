// The pictures are compiled in and registered: this binary links only fs_ui, the way the
// program does, so a resource object dropped by the static link shows up here.
#include <QPixmap>
#include <QSize>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TPicture {
    const char* Path;
    QSize Size;
};

void PrintTo(const TPicture& Case, std::ostream* Out) {
    *Out << Case.Path;
}

class ResourcesTest : public testing::TestWithParam<TPicture> {};

TEST_P(ResourcesTest, LoadsWithItsDesignedSize) {
    const QPixmap Picture(GetParam().Path);
    ASSERT_FALSE(Picture.isNull()) << GetParam().Path;
    EXPECT_EQ(Picture.size(), GetParam().Size);
    EXPECT_TRUE(Picture.hasAlphaChannel()) << "drawn on a transparent ground";
}

INSTANTIATE_TEST_SUITE_P(Images, ResourcesTest,
                         testing::Values(TPicture{":/images/tovrin-name.png", {211, 68}},
                                         TPicture{":/images/tovrin-name-small.png", {125, 58}},
                                         TPicture{":/images/cubes.png", {108, 110}},
                                         TPicture{":/images/fileslicer.png", {256, 256}}));

} // namespace
