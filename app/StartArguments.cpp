/*
 * Reads the window program's arguments in one pass, then settles what wins once they have all been
 * seen. Help returns from inside the loop, while a version request and the first unknown option
 * are only remembered, so a later --help still beats both. Wrong usage is not thrown: it comes
 * back as UsageError with its text in Error.
 */
#include "StartArguments.h"

TStartArguments ParseStartArguments(const std::vector<std::string>& Args) {
    using TAction = TStartArguments::TAction;
    TStartArguments result;
    bool optionsEnded = false;
    bool version = false;
    std::vector<std::string> files;
    for (const std::string& arg : Args) {
        // A lone "-" is taken as a file name, and so is an empty argument, which the check after
        // the loop turns into an error.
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
    // An unknown option beats --version, but surplus files do not: "--version a b" still gives
    // Version, because files are counted only below.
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
