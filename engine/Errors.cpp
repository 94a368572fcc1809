#include "Errors.h"

#include <cerrno>
#include <cstring>

std::string SystemErrorText(int ErrorCode) {
    switch (ErrorCode) {
    case ENOSPC:
        return "Нет места на устройстве";
    case EFBIG:
        return "Файл слишком велик";
    case EACCES:
        return "Доступ запрещён";
    case ENOENT:
        return "Нет такого файла или директории";
    case EROFS:
        return "Файловая система доступна только для чтения";
    case EIO:
        return "Ошибка ввода-вывода";
    case ENAMETOOLONG:
        return "Слишком длинное имя файла";
    case EMLINK:
        return "Слишком много ссылок";
    case ELOOP:
        return "Слишком много уровней символьных ссылок";
    case EISDIR:
        return "Это директория";
    default:
        return std::strerror(ErrorCode);
    }
}

EInOutError::EInOutError(const std::string& Path, int ErrorCode)
    : std::runtime_error(Path + ": " + SystemErrorText(ErrorCode))
    , FPath(Path)
    , FErrorCode(ErrorCode) {}

EInOutError::EInOutError(const std::string& Path, const std::string& Reason)
    : std::runtime_error(Path + ": " + Reason)
    , FPath(Path) {}
