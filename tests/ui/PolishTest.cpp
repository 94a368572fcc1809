// How the windows behave under a real desktop: dark system palettes, long part names, the
// keys that stop a run or scroll a help text, the result box's owner, and placement and
// pictures at any scale factor.

#include "UiTestSupport.h"

#include "AboutFrm.h"
#include "DelProjectFrm.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "Forms.h"
#include "HelpFrm.h"
#include "MainFrm.h"
#include "MessageBox.h"
#include "ProcessStateFrm.h"
#include "Text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The contrast ratio of two colours by their relative luminance (1 to 21).
double Contrast(const QColor& A, const QColor& B) {
    // Each channel is first made linear, by division near black and by the 2.4 power curve above
    // it, and then weighted, green most. The weights add up to 1, so white has luminance 1 and
    // black 0.
    const auto luminance = [](const QColor& C) {
        const auto channel = [](double V) {
            return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) +
               0.0722 * channel(C.blueF());
    };
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21, and two equal
    // colours give 1.
    const double a = luminance(A) + 0.05;
    const double b = luminance(B) + 0.05;
    // The lighter colour is always divided by the darker, so callers may pass text and background
    // in either order.
    return a > b ? a / b : b / a;
}

// A dark scheme as a desktop's dark theme gives it: light text on dark faces and fields.
QPalette DarkPalette() {
    // This constructor takes the button and window colours and derives the other roles from them;
    // the lines below override the ones the tests rely on.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    // setColor without a group writes every group, the disabled one included, so the greys must
    // come after the loop above or it would overwrite them. 7f on the 35 button face has a
    // contrast of about 3.1, over the 2.5 asked of disabled texts.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0x7f, 0x7f, 0x7f));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

// Holds a factory, not a widget, so that a test can set the application palette first and build
// the form under it, as often as it needs.
struct TFormCase {
    const char* Name;
    std::function<std::unique_ptr<QWidget>()> Create;
};

// GoogleTest finds this overload by argument lookup and shows the case's name in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const TFormCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Runs each test once per form. The application palette is global to the process, so the fixture
// keeps the one it found and puts it back after the test, or later tests would draw under a
// foreign scheme.
class PaletteTest : public TUiTest, public ::testing::WithParamInterface<TFormCase> {
protected:
    void TearDown() override {
        QApplication::setPalette(FSystem);
        TUiTest::TearDown();
    }

    // The form drawn under the system palette System.
    QImage DrawnUnder(const QPalette& System) {
        // The palette is set before the form is created, so colours the form picks in its
        // constructor follow it too. grab() renders the widget without showing it.
        QApplication::setPalette(System);
        const std::unique_ptr<QWidget> form = GetParam().Create();
        return form->grab().toImage();
    }

    // Initialised when the fixture is constructed, before a test body can change the palette.
    const QPalette FSystem = QApplication::palette();
};

// The light scheme a desktop gives by default.
QPalette LightPalette() {
    return QPalette(QColor(0xef, 0xef, 0xef));
}

// Every text of Form against the background it is drawn on, in the enabled and the disabled
// state: readable.
void ExpectReadableTexts(const QWidget& Form) {
    // The two palette roles a control draws its text and its background with.
    struct TPair {
        QPalette::ColorRole Text, Background;
    };
    int checked = 0;
    for (const QWidget* control : Form.findChildren<QWidget*>()) {
        // Starts with the pair for labels and group boxes. Fields and lists, then buttons, replace
        // it; any other child, such as a scroll bar or a plain container, is skipped.
        TPair pair{QPalette::WindowText, QPalette::Window};
        if (qobject_cast<const QLineEdit*>(control) ||
            qobject_cast<const QPlainTextEdit*>(control) ||
            qobject_cast<const QListWidget*>(control))
            pair = {QPalette::Text, QPalette::Base};
        else if (qobject_cast<const QAbstractButton*>(control))
            pair = {QPalette::ButtonText, QPalette::Button};
        else if (!qobject_cast<const QLabel*>(control) && !qobject_cast<const QGroupBox*>(control))
            continue;
        // The colours come from the control's own palette, not from drawn pixels, so the disabled
        // state can be checked without disabling anything.
        const QPalette& palette = control->palette();
        const std::string name = control->objectName().toStdString();
        EXPECT_GE(Contrast(palette.color(QPalette::Active, pair.Text),
                           palette.color(QPalette::Active, pair.Background)),
                  4.5)
            << name;
        EXPECT_GE(Contrast(palette.color(QPalette::Disabled, pair.Text),
                           palette.color(QPalette::Disabled, pair.Background)),
                  2.5)
            << name << " disabled";
        // Only line edits, text boxes and lists have this pair, and only they are checked for
        // selected text.
        if (pair.Text == QPalette::Text) {
            EXPECT_GE(Contrast(palette.color(QPalette::HighlightedText),
                               palette.color(QPalette::Highlight)),
                      3.0)
                << name << " selected";
        }
        ++checked;
    }
    // Without this a form with no matching children would pass with nothing compared.
    EXPECT_GT(checked, 0);
}

TEST_P(PaletteTest, EveryTextStaysReadableUnderALightAndADarkPalette) {
    for (const auto& [scheme, system] :
         {std::pair{"light", LightPalette()}, std::pair{"dark", DarkPalette()}}) {
        SCOPED_TRACE(scheme);
        QApplication::setPalette(system);
        // The temporary form lives until the end of this statement, so its controls stay valid
        // throughout the check.
        ExpectReadableTexts(*GetParam().Create());
    }
}

// The mean lightness of Image's pixels (0 to 255).
double MeanLightness(const QImage& Image) {
    // Averages the HSL lightness, halfway between a pixel's strongest and weakest channel. The
    // image must have pixels: an empty one would give 0 / 0, which is no number.
    double sum = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            sum += QColor(Image.pixel(x, y)).lightness();
    return sum / (Image.width() * Image.height());
}

TEST_P(PaletteTest, TurnsDarkUnderADarkPaletteAndStaysAsDesignedUnderALightOne) {
    const QImage designed = DrawnUnder(LightPalette());
    // Compares the images pixel by pixel: another light grey than LightPalette's must not shift a
    // single colour.
    EXPECT_TRUE(DrawnUnder(QPalette(QColor(0xe0, 0xe0, 0xe0))) == designed)
        << "a light scheme changes nothing";
    // If the light drawing averages 200, the dark one must stay below 140, so darkening a few
    // controls is not enough.
    EXPECT_LT(MeanLightness(DrawnUnder(DarkPalette())), MeanLightness(designed) - 60);
}

// The names become parts of the test names, so they must be unique and hold only letters, digits
// and underscores. The help form comes twice, once for each topic.
INSTANTIATE_TEST_SUITE_P(
    Forms, PaletteTest,
    ::testing::Values(
        TFormCase{"Main", Make<TMainForm>()}, TFormCase{"Progress", Make<TProcessStateForm>()},
        TFormCase{"Slicer", Make<TFSlicerForm>()}, TFormCase{"Splicer", Make<TFSplicerForm>()},
        TFormCase{"Delete", Make<TDelProjectForm>()}, TFormCase{"About", Make<TAboutForm>()},
        TFormCase{"SlicerHelp", Make<THelpForm, THelpTopic::Slicer>()},
        TFormCase{"SplicerHelp", Make<THelpForm, THelpTopic::Splicer>()}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TElideCase {
    const char* Name;
    QString Part;
    int Width; // in average character widths
    // What the shown text must end with, whether or not it was shortened.
    QString Ending;
};

void PrintTo(const TElideCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ElidedPartNameTest : public ::testing::TestWithParam<TElideCase> {};

TEST_P(ElidedPartNameTest, KeepsThePartNumberVisible) {
    const TElideCase& c = GetParam();
    const QFontMetrics metrics(QApplication::font());
    // The width is scaled by the current font, so the table holds for different fonts: 40
    // characters averaging 7 pixels give 280 pixels.
    const int width = c.Width * metrics.averageCharWidth();
    const QString shown = ElidedPartName(c.Part, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.Ending)) << shown.toStdString();
    // A name that fits must come back unchanged; a shortened one must show the ellipsis character.
    if (metrics.horizontalAdvance(c.Part) <= width)
        EXPECT_EQ(shown, c.Part);
    else
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
}

// Its 59 characters are meant to exceed the widths of the cases that use it. It ends in "год",
// which the NoPartNumber case expects before the extension.
const QString LongName =
    QStringLiteral("Семейный архив фотографий за две тысячи двадцать шестой год");

// NameWithParentheses has an earlier "(part 2 of 9 )" inside the name: the last number is the one
// to keep. In OnlyTheEndingFits 12 widths are too few even for the 18 characters of "(part 3 of 4
// ).spt", so just its tail is required.
INSTANTIATE_TEST_SUITE_P(
    Table, ElidedPartNameTest,
    ::testing::Values(
        TElideCase{"Fits", QStringLiteral("docZip(part 1 of 3 ).spt"), 60, "(part 1 of 3 ).spt"},
        TElideCase{"LongName", LongName + "(part 7 of 12 ).spt", 40, "(part 7 of 12 ).spt"},
        TElideCase{"LastOfMany", LongName + "(part 50 of 50 ).spt", 30, "(part 50 of 50 ).spt"},
        TElideCase{"NameWithParentheses", "a (part 2 of 9 ) b" + LongName + "(part 3 of 4 ).spt",
                   35, "(part 3 of 4 ).spt"},
        TElideCase{"OnlyTheEndingFits", LongName + "(part 3 of 4 ).spt", 12, "4 ).spt"},
        TElideCase{"NoPartNumber", LongName + ".spt", 20, "год.spt"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

using SplicerListTest = TUiTest;

TEST_F(SplicerListTest, ShowsTheWholePartNameAsTooltip) {
    TFSplicerForm form(nullptr);
    const std::string base(120, 'n');
    const std::string part1 = base + "(part 1 of 2 ).spt";
    const std::string part2 = base + "(part 2 of 2 ).spt";
    // Both parts are on disk before the project is chosen, because the tooltip expected below
    // reports the part as present.
    WriteFile(part1, "ab");
    WriteFile(part2, "cd");
    WriteFile("p.spr", base + ".bin\r\n4\r\n" + part1 + "\r\n" + part2 + "\r\n");
    form.ChooseProject(Path("p.spr"));
    const auto* list = Control<QListWidget>(&form, "LstBoxFNameList");
    ASSERT_EQ(list->count(), 2);
    const QFontMetrics metrics(list->font());
    // Confirms the premise: the list is too narrow to show this name whole, so the tooltip is
    // needed.
    EXPECT_GT(metrics.horizontalAdvance(ToQt(part2)), list->viewport()->width());
    // The whole name, then the part's state, in lines that fit on the screen.
    const QString tip = list->item(1)->toolTip();
    // The name may be broken at any place, so the line breaks are taken out before comparing:
    // wrapping must neither lose nor add a character. remove() changes its string, hence the copy.
    EXPECT_EQ(QString(tip).remove('\n'), ToQt(part2) + QStringLiteral("на месте"));
    EXPECT_TRUE(tip.endsWith(QStringLiteral("\nна месте")));
    // Measured in the tooltip's own font, which may differ from the list's.
    const QFontMetrics tipMetrics(QToolTip::font());
    for (const QString& line : tip.split('\n'))
        EXPECT_LT(tipMetrics.horizontalAdvance(line), form.screen()->availableGeometry().width());
}

TEST_F(SplicerListTest, AVeryLongPartNameWrapsItsTooltipInsideTheScreen) {
    TFSplicerForm form(nullptr);
    const std::string base(200, 'w');
    const std::string part = base + "(part 1 of 2 ).spt";
    WriteFile(part, "ab");
    WriteFile(base + "(part 2 of 2 ).spt", "cd");
    WriteFile("p.spr", base + ".bin\r\n4\r\n" + part + "\r\n" + base + "(part 2 of 2 ).spt\r\n");
    form.ChooseProject(Path("p.spr"));
    const QString tip = Control<QListWidget>(&form, "LstBoxFNameList")->item(0)->toolTip();
    const QFontMetrics metrics(QToolTip::font());
    // If the name fitted on the screen, the wrapping checks below would prove nothing, so the test
    // stops here.
    ASSERT_GT(metrics.horizontalAdvance(ToQt(part)), form.screen()->availableGeometry().width());
    EXPECT_GT(tip.count('\n'), 0);
    for (const QString& line : tip.split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), form.screen()->availableGeometry().width());
}

// Expected judges the scroll bar after all Keys were pressed. It is a predicate and not a number
// because the bar's range and page depend on font and window size.
struct TScrollKeyCase {
    const char* Name;
    std::vector<Qt::Key> Keys;
    std::function<bool(const QScrollBar&)> Expected;
};

void PrintTo(const TScrollKeyCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class HelpScrollTest : public TUiTest, public ::testing::WithParamInterface<TScrollKeyCase> {};

TEST_P(HelpScrollTest, KeysScrollTheTextWhileCloseHasTheFocus) {
    for (const THelpTopic topic : {THelpTopic::Slicer, THelpTopic::Splicer}) {
        // A new window for each topic, so the text starts at its top and the expected positions
        // count from 0.
        const auto help = std::make_unique<THelpForm>(nullptr, topic);
        help->show();
        auto* close = Control<QAbstractButton>(help.get(), "BtnClose");
        const QScrollBar* bar = Control<QPlainTextEdit>(help.get(), "Memo1")->verticalScrollBar();
        // With a range of 0 the End case would pass without any scrolling.
        ASSERT_GT(bar->maximum(), 0) << "the help text fits without scrolling";
        close->setFocus();
        for (const Qt::Key key : GetParam().Keys)
            QTest::keyClick(close, key);
        EXPECT_TRUE(GetParam().Expected(*bar)) << bar->value() << " of " << bar->maximum();
        // Arrow keys on a Qt button can move the focus to another control, so the test checks that
        // it stayed. focusWidget() answers for this window even when it is not the active one.
        EXPECT_EQ(help->focusWidget(), close);
        EXPECT_TRUE(help->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpScrollTest,
                         ::testing::Values(TScrollKeyCase{"PageDown",
                                                          {Qt::Key_PageDown},
                                                          [](const QScrollBar& B) {
                                                              return B.value() == B.pageStep();
                                                          }},
                                           TScrollKeyCase{"Down",
                                                          {Qt::Key_Down},
                                                          [](const QScrollBar& B) {
                                                              return B.value() == B.singleStep();
                                                          }},
                                           TScrollKeyCase{"End",
                                                          {Qt::Key_End},
                                                          [](const QScrollBar& B) {
                                                              return B.value() == B.maximum();
                                                          }},
                                           TScrollKeyCase{"EndThenPageUp",
                                                          {Qt::Key_End, Qt::Key_PageUp},
                                                          // A page up, give or take the line
                                                          // the text cursor lands on.
                                                          [](const QScrollBar& B) {
                                                              // With a maximum of 30, a page of 12 and a single
                                                              // step of 1, End and then Page Up should land on 18,
                                                              // and 17 to 19 are accepted.
                                                              return std::abs(B.value() -
                                                                              (B.maximum() -
                                                                               B.pageStep())) <=
                                                                     B.singleStep();
                                                          }},
                                           TScrollKeyCase{"EndThenUp",
                                                          {Qt::Key_End, Qt::Key_Up},
                                                          [](const QScrollBar& B) {
                                                              return B.value() ==
                                                                     B.maximum() - B.singleStep();
                                                          }},
                                           TScrollKeyCase{"EndThenHome",
                                                          {Qt::Key_End, Qt::Key_Home},
                                                          [](const QScrollBar& B) {
                                                              return B.value() == 0;
                                                          }}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Available is the usable area of the screen, Frame the window's size with its frame, and Designed
// and Expected are top-left corners, all in desktop coordinates.
struct TPlaceCase {
    const char* Name;
    QRect Available;
    QSize Frame;
    QPoint Designed;
    QPoint Expected;
};

void PrintTo(const TPlaceCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PlaceOnScreenTest : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(PlaceOnScreenTest, KeepsTheDesignedPositionOnlyWhenTheWindowFits) {
    const TPlaceCase& c = GetParam();
    EXPECT_EQ(PlaceOnScreen(c.Available, c.Frame, c.Designed), c.Expected);
}

// The designed window spans 245 + 558 = 803 by 113 + 355 = 468 and stays put if that lies inside
// the area. Otherwise it is centred on both axes, even if only one overflows: on 640 x 512, x is
// (640 - 558) / 2 = 41 and y is (512 - 355) / 2 = 78, rounded down. The area's origin is added, as
// in 48 + 17 = 65 beside the panel. A window larger than the area goes to its top-left corner.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaceOnScreenTest,
    ::testing::Values(
        TPlaceCase{"Fits", {0, 0, 1280, 1024}, {558, 355}, {245, 113}, {245, 113}},
        TPlaceCase{"FitsExactly", {0, 0, 803, 468}, {558, 355}, {245, 113}, {245, 113}},
        // QT_SCALE_FACTOR=2 on 1280 x 1024: a 640 x 512 screen.
        TPlaceCase{"OffTheRight", {0, 0, 640, 512}, {558, 355}, {245, 113}, {41, 78}},
        TPlaceCase{"OffTheBottom", {0, 0, 1280, 400}, {558, 355}, {245, 113}, {361, 22}},
        TPlaceCase{"PanelOnTheLeft", {48, 0, 592, 512}, {558, 355}, {245, 113}, {65, 78}},
        TPlaceCase{"SecondScreen", {1280, 0, 1280, 1024}, {558, 355}, {245, 113}, {1641, 334}},
        TPlaceCase{"LargerThanTheScreen", {0, 24, 400, 276}, {558, 355}, {245, 113}, {0, 24}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// At any scale factor (the tests also run with QT_SCALE_FACTOR=2): the main window is on the
// screen with its top-left corner, and its pictures are drawn for the screen's pixel ratio.
using ScaleTest = TUiTest;

TEST_F(ScaleTest, MainWindowAndPicturesSuitTheScreensScale) {
    TMainForm form;
    form.show();
    const QScreen* screen = form.screen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    EXPECT_TRUE(available.contains(form.frameGeometry().topLeft()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y();
    // The exact position is asserted only where the designed rectangle, with the real frame size,
    // fits this screen; elsewhere the corner check above has to do.
    const QRect designed(QPoint(245, 113), form.frameGeometry().size());
    if (available.contains(designed)) {
        EXPECT_EQ(form.pos(), QPoint(245, 113));
    }

    const qreal ratio = form.devicePixelRatioF();
    const auto* title = Control<QLabel>(&form, "ImgTovrinFS");
    const QPixmap picture = title->pixmap();
    EXPECT_EQ(picture.devicePixelRatio(), ratio);
    // The pixmap's size counts device pixels: a 200 x 50 label at ratio 2 needs a 400 x 100
    // picture. A picture of the label's own size would be stretched and look blurred.
    EXPECT_EQ(picture.size(), (QSizeF(title->size()) * ratio).toSize());

    TAboutForm about(nullptr);
    for (const char* name : {"ImgTovrin", "Image1"}) {
        const QPixmap image = Control<QLabel>(&about, name)->pixmap();
        EXPECT_EQ(image.devicePixelRatio(), ratio) << name;
        // An empty or single-grey picture has only grey pixels, so one coloured pixel is enough to
        // show that something was drawn.
        EXPECT_FALSE(image.toImage().allGray()) << name << " is blank";
    }
}

} // namespace
