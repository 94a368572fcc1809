// The About box: caption, layout, texts, pictures and its global variable.
#include "AboutFrm.h"
#include "WindowTestSupport.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

class AboutFormTest : public WindowTest {};

TEST_F(AboutFormTest, IsAFixedDialogWithItsCaptionAndColour) {
    TAboutForm Form(nullptr);
    EXPECT_EQ(Form.objectName(), "AboutForm");
    EXPECT_EQ(Form.windowTitle(), "О программе");
    EXPECT_EQ(Form.size(), QSize(450, 245));
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize()) << "not resizable";
    const auto Flags = Form.windowFlags();
    EXPECT_TRUE(Flags & Qt::WindowCloseButtonHint) << "closed through the title bar";
    EXPECT_FALSE(Flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // This point lies right of the picture frame, which ends at x 144, and between the label rows
    // at y 56 and y 120, so it shows the bare background.
    EXPECT_EQ(PaintedColor(Form, {300, 100}), QColor(0xCCCCCC));
}

struct TLabelCase {
    const char* Name;
    QPoint Pos;
    const char* Text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TLabelCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TLabelCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// WindowTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class AboutLabelTest : public WindowTest, public testing::WithParamInterface<TLabelCase> {};

TEST_P(AboutLabelTest, StandsInPlaceWithItsTextWholeInTheWindow) {
    TAboutForm Form(nullptr);
    auto* Label = Child<QLabel>(Form, GetParam().Name);
    ASSERT_NE(Label, nullptr);
    // The form is not shown here, and Qt leaves style settings unapplied until a widget is
    // polished. The font and size hint read below depend on it.
    Label->ensurePolished();
    EXPECT_EQ(Label->pos(), GetParam().Pos);
    EXPECT_EQ(Label->text(), QString::fromUtf8(GetParam().Text));
    EXPECT_EQ(Label->font().family(), "Arial");
    EXPECT_EQ(Label->font().pixelSize(), 13);
    // The size hint is the room the text needs, whatever the label's own width. Label1 starts at x
    // 241, so its text may take at most 450 - 241 = 209 pixels.
    EXPECT_LE(Label->x() + Label->sizeHint().width(), Form.width()) << "text cut off";
    EXPECT_LE(Label->sizeHint().height(), Label->height()) << "text cut off";
}

INSTANTIATE_TEST_SUITE_P(
    Labels, AboutLabelTest,
    testing::Values(TLabelCase{"Label1", {241, 24}, "Tovrin File Slicer v1.4"},
                    TLabelCase{"Label2", {161, 56}, "Программа для разделения файлов на части"},
                    TLabelCase{"Label7", {219, 120}, "Tovrin Software Development"},
                    TLabelCase{"Label4", {215, 152}, "E-mail :  support@tovrin.example"},
                    TLabelCase{"Label5", {195, 176}, "Web site :  https://tovrin.example"},
                    TLabelCase{"Label6", {148, 216}, "© 2026 Tovrin Software Development"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The copyright line stands centred under the lines above it, not pushed to the left.
TEST_F(AboutFormTest, CopyrightLineIsCentredUnderTheDescription) {
    TAboutForm Form(nullptr);
    auto* Copyright = Child<QLabel>(Form, "Label6");
    auto* Description = Child<QLabel>(Form, "Label2");
    ASSERT_NE(Copyright, nullptr);
    ASSERT_NE(Description, nullptr);
    EXPECT_TRUE(Copyright->alignment() & Qt::AlignHCenter);
    const int copyrightCentre = Copyright->x() + Copyright->width() / 2;
    const int descriptionCentre = Description->x() + Description->sizeHint().width() / 2;
    EXPECT_LE(std::abs(copyrightCentre - descriptionCentre), 8);
}

TEST_F(AboutFormTest, ShowsBothPicturesInTheirFrame) {
    TAboutForm Form(nullptr);
    auto* Bevel = Child<QFrame>(Form, "Bevel1");
    ASSERT_NE(Bevel, nullptr);
    EXPECT_EQ(Bevel->geometry(), QRect(8, 8, 137, 225));
    EXPECT_EQ(Bevel->frameShape(), QFrame::Box);

    for (auto [Name, Rect] : {std::pair{"ImgTovrin", QRect(14, 24, 125, 58)},
                              std::pair{"Image1", QRect(14, 112, 108, 110)}}) {
        auto* Image = Child<QLabel>(Form, Name);
        ASSERT_NE(Image, nullptr);
        EXPECT_EQ(Image->geometry(), Rect) << Name;
        // Both rectangles are compared in the form's coordinates, so the pictures must be siblings
        // of the frame, not its children. ImgTovrin spans x 14 to 138, inside the frame's 8 to
        // 144.
        EXPECT_TRUE(Bevel->geometry().contains(Rect)) << Name;
        const QPixmap Picture = Image->pixmap();
        ASSERT_FALSE(Picture.isNull()) << Name;
        EXPECT_EQ(Picture.size(), Rect.size()) << Name << " shown unscaled";
    }
}

TEST_F(AboutFormTest, IsCentredOnItsOwner) {
    QWidget Owner;
    ShowAsMainWindow(Owner);
    // Declared after Owner so that it is destroyed first; a Qt parent deletes the children it
    // still has, which must not happen to an object on the stack.
    TAboutForm Form(&Owner);
    Form.show();
    EXPECT_LE(DistanceFromOwnerCentre(Form), 2);
}

TEST_F(AboutFormTest, GlobalVariableHoldsTheWindowWhileItExists) {
    // A window left over from an earlier test would make the checks below meaningless, so stop
    // here.
    ASSERT_EQ(AboutForm, nullptr);
    // Held by pointer so that the window can be destroyed in the middle of the test and the
    // variable read afterwards.
    auto Form = std::make_unique<TAboutForm>(nullptr);
    EXPECT_EQ(AboutForm, Form.get());
    Form.reset();
    EXPECT_EQ(AboutForm, nullptr);
}

} // namespace
