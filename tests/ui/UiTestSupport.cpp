#include "UiTestSupport.h"

#include "ProcessStateFrm.h"
#include "Text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <utility>

TScriptedUser::TScriptedUser() {
    FPreviousBox = SetMessageBoxScript([this](const TMessageBoxRequest& Request) {
        Boxes.push_back(Request);
        ProgressShownAtBox.push_back(ProcessStateForm && ProcessStateForm->isVisible());
        if (!Request.YesNo || Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    });
    FPreviousOpen = SetOpenDialogScript([this](const TOpenDialog& Dialog) {
        OpenDialogs.push_back(Dialog);
        std::optional<std::string> answer;
        if (!Files.empty()) {
            answer = Files.front();
            Files.pop_front();
        }
        return answer;
    });
    FPreviousFolder = SetSelectDirectoryScript([this](const std::string& Caption) {
        FolderCaptions.push_back(Caption);
        std::optional<std::string> answer;
        if (!Folders.empty()) {
            answer = Folders.front();
            Folders.pop_front();
        }
        return answer;
    });
}

TScriptedUser::~TScriptedUser() {
    SetMessageBoxScript(std::move(FPreviousBox));
    SetOpenDialogScript(std::move(FPreviousOpen));
    SetSelectDirectoryScript(std::move(FPreviousFolder));
}

std::vector<std::string> TScriptedUser::Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : Boxes)
        texts.push_back(box.Text);
    return texts;
}

TOnProcessMessages::TOnProcessMessages(std::function<void()> Action) {
    FPrevious = SetProcessMessagesHook(nullptr);
    SetProcessMessagesHook([Action = std::move(Action), Next = FPrevious] {
        Action();
        if (Next)
            Next();
    });
}

TOnProcessMessages::~TOnProcessMessages() {
    SetProcessMessagesHook(std::move(FPrevious));
}

TMessageBoxRequest Box(const std::string& Text, TMessageKind Kind) {
    const QMessageBox::Icon icon = Kind == TMessageKind::Error         ? QMessageBox::Critical
                                   : Kind == TMessageKind::Information ? QMessageBox::Information
                                                                       : QMessageBox::Warning;
    return {Text, std::string(MessageCaption(Kind)), icon, Kind == TMessageKind::Confirmation};
}

TMessageBoxRequest ErrorReport(const std::string& Text) {
    return {Text, "Tovrin File Slicer", QMessageBox::Critical, false};
}

bool operator==(const TMessageBoxRequest& A, const TMessageBoxRequest& B) {
    return A.Text == B.Text && A.Caption == B.Caption && A.Icon == B.Icon && A.YesNo == B.YesNo;
}

void PrintTo(const TMessageBoxRequest& Box, std::ostream* Out) {
    *Out << "{\"" << Box.Text << "\", \"" << Box.Caption << "\", icon " << int(Box.Icon)
         << (Box.YesNo ? ", Yes/No}" : "}");
}

void TUiTest::TearDown() {
    FlushEvents();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows)
        ADD_FAILURE() << "window left behind: " << window->metaObject()->className() << " "
                      << window->objectName().toStdString();
}

std::string TUiTest::Path(const std::string& Name) const {
    return FromQt(Dir.path()) + "/" + Name;
}

std::string TUiTest::WriteFile(const std::string& Name, const std::string& Content) const {
    const std::string path = Path(Name);
    std::ofstream(path, std::ios::binary) << Content;
    return path;
}

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0;
}

void SetReadOnly(const std::string& Path, bool ReadOnly) {
    struct stat st {};
    ASSERT_EQ(::stat(Path.c_str(), &st), 0) << Path;
    const mode_t mode = ReadOnly ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
    ASSERT_EQ(::chmod(Path.c_str(), mode & 07777), 0) << Path;
}

std::vector<std::string> DirectoryNames(const std::string& Dir) {
    std::vector<std::string> names;
    const QStringList entries =
        QDir(ToQt(Dir)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        names.push_back(FromQt(entry));
    std::sort(names.begin(), names.end());
    return names;
}

std::string Pattern(std::size_t Size) {
    std::string data(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

std::string Text(const QWidget* Form, const char* EditName) {
    const QLineEdit* edit = Control<QLineEdit>(Form, EditName);
    return edit ? FromQt(edit->text()) : std::string();
}

void Click(const QWidget* Form, const char* ButtonName) {
    if (QPushButton* button = Control<QPushButton>(Form, ButtonName))
        QTest::mouseClick(button, Qt::LeftButton);
}

void FlushEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
