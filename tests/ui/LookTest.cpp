/*
 * Creates each window afresh, picks one control or the window itself, and compares its font
 * family, pixel size and background with a table. The expected families are those in use after
 * font substitution, so the result depends on the fonts installed on the machine.
 */
#include "UiTestSupport.h"

#include "DelProjectFrm.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "MainFrm.h"
#include "ProcessStateFrm.h"

#include <QColor>
#include <QFontInfo>
#include <QPalette>

#include <functional>
#include <memory>
#include <ostream>

namespace {

struct TLookCase {
    const char* Name;
    // A factory rather than a widget, because a QWidget needs a running QApplication and the table
    // may be built before there is one.
    std::function<std::unique_ptr<QWidget>()> Create;
    const char* Control; // nullptr: the window itself
    QString Family;      // as the fonts the forms name are substituted here
    int PixelSize;
};

void PrintTo(const TLookCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class LookTest : public TUiTest, public ::testing::WithParamInterface<TLookCase> {};

TEST_P(LookTest, FontsAndBackgroundAreThoseOfTheForm) {
    const TLookCase& c = GetParam();
    const std::unique_ptr<QWidget> form = c.Create();
    // The window stays owned by form; widget merely points into it.
    const QWidget* widget = c.Control ? Control(form.get(), c.Control) : form.get();
    ASSERT_NE(widget, nullptr);
    // QFontInfo describes the font really used for drawing, where QFont would repeat the family
    // asked for.
    const QFontInfo font(widget->font());
    EXPECT_EQ(font.family(), c.Family);
    EXPECT_EQ(font.pixelSize(), c.PixelSize);
    // Checked on the window even when the case names a control, so every row tests the background
    // too.
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0xCC, 0xCC, 0xCC));
}

const QString Mono = QStringLiteral("Liberation Mono");   // Courier New
const QString Serif = QStringLiteral("Liberation Serif"); // Times New Roman

INSTANTIATE_TEST_SUITE_P(
    Forms, LookTest,
    ::testing::Values(TLookCase{"MainWindow", Make<TMainForm>(), nullptr, Mono, 13},
                      TLookCase{"MainButton", Make<TMainForm>(), "BtnShowSliceFrm", Mono, 13},
                      TLookCase{"Progress", Make<TProcessStateForm>(), "Label1", Mono, 13},
                      TLookCase{"SlicerGroup", Make<TFSlicerForm>(), "GrboxFile", Mono, 13},
                      TLookCase{"SlicerEdit", Make<TFSlicerForm>(), "LEdtFileName", Mono, 12},
                      TLookCase{"SlicerLabel", Make<TFSlicerForm>(), "LblTrBar", Mono, 12},
                      TLookCase{"SlicerBrowse", Make<TFSlicerForm>(), "BtnBrowseFile", Serif, 15},
                      TLookCase{"SplicerList", Make<TFSplicerForm>(), "LstBoxFNameList", Mono, 12},
                      TLookCase{"SplicerBrowse", Make<TFSplicerForm>(), "BtnBrowseDir", Serif, 15},
                      TLookCase{"DeleteButton", Make<TDelProjectForm>(), "BtnDeletePrj", Mono, 13},
                      TLookCase{"DeleteEdit", Make<TDelProjectForm>(), "LEdtProjectFName", Mono,
                                12}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
