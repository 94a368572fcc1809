#include "StartArguments.h"

#include <filesystem>
#include <string_view>

TStartArguments ParseStartArguments(const std::vector<std::string>& Args) {
    using TAction = TStartArguments::TAction;
    TStartArguments result;
    bool optionsEnded = false;
    bool version = false;
    std::vector<std::string> files;
    for (const std::string& arg : Args) {
        if (optionsEnded || arg == "-" || !arg.starts_with('-'))
            files.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "-h" || arg == "--help")
            return {TAction::Help, {}, {}};
        else if (arg == "--version")
            version = true;
        else if (result.Error.empty())
            result.Error = "неизвестный параметр «" + arg + "»";
    }
    if (version && result.Error.empty())
        return {TAction::Version, {}, {}};
    if (result.Error.empty() && files.size() > 1)
        result.Error = "лишний аргумент «" + files[1] + "»";
    if (result.Error.empty() && !files.empty() && files[0].empty())
        result.Error = "пустое имя файла";
    if (!result.Error.empty()) {
        result.Action = TAction::UsageError;
        return result;
    }
    if (!files.empty())
        result.FileName = files[0];
    return result;
}

std::string StartHelpText() {
    return "fileslicer: разделение файла на равные части и склеивание их обратно.\n"
           "\n"
           "Использование:\n"
           "  fileslicer [FILE]\n"
           "  fileslicer --help | --version\n"
           "\n"
           "Без FILE открывается главное окно. Файл проекта (*.spr) открывается\n"
           "в окне склеивания, любой другой файл — в окне разделения.\n"
           "\n"
           "Параметры:\n"
           "  -h, --help  показать эту справку и выйти\n"
           "  --version   показать версию и выйти\n"
           "  --          всё, что следует, — имя файла\n"
           "\n"
           "Код завершения: 0 программа закрыта, 2 неверный вызов.\n";
}

std::string AbsoluteFileName(const std::string& FileName) {
    if (FileName.starts_with('/'))
        return FileName;
    std::string result = std::filesystem::current_path().string();
    std::string_view rest = FileName;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (piece.empty() || piece == ".")
            continue;
        if (!result.ends_with('/'))
            result += '/';
        result += piece;
    }
    return result;
}
