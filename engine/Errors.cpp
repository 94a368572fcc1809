/*
 * Turns errno values into fixed Russian texts and builds the file exception's message from them.
 * Both constructors join path and reason into what() and keep the bare path apart, so a handler
 * need not cut it out of the message. The errno constructor gets its reason from SystemErrorText,
 * which tries the table first and falls back to the number.
 */
#include "Errors.h"

#include <cerrno>

namespace {

// The program's own text for ErrorCode; nullptr for a code it has none for.
const char* KnownErrorText(int ErrorCode) {
    // Two names for one value cannot both be cases: on Linux EWOULDBLOCK equals EAGAIN and ENOTSUP
    // equals EOPNOTSUPP, so adding either would not compile.
    switch (ErrorCode) {
    case ENOSPC:
        return "Нет места на устройстве";
    case EDQUOT:
        return "Превышена дисковая квота";
    case EFBIG:
        return "Файл слишком велик";
    case EACCES:
        return "Доступ запрещён";
    case EPERM:
        return "Операция не позволена";
    case ENOENT:
        return "Нет такого файла или директории";
    case ENOTDIR:
        return "Это не директория";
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
    case EEXIST:
        return "Файл уже существует";
    case ENOTEMPTY:
        return "Директория не пуста";
    case EXDEV:
        return "Ссылка между разными файловыми системами";
    case EBUSY:
        return "Устройство или ресурс занято";
    case ETXTBSY:
        return "Текстовый файл занят";
    case EMFILE:
        return "Слишком много открытых файлов: исчерпан предел открытых файлов процесса";
    case ENFILE:
        return "Слишком много открытых файлов в системе";
    case ENOSYS:
        return "Функция не реализована";
    case EOPNOTSUPP:
        return "Операция не поддерживается";
    case EINVAL:
        return "Недопустимый аргумент";
    case ENOMEM:
        return "Недостаточно памяти";
    case EAGAIN:
        return "Ресурс временно недоступен";
    case EINTR:
        return "Прерванный системный вызов";
    case EBADF:
        return "Неверный дескриптор файла";
    case ENXIO:
        return "Нет такого устройства или адреса";
    case ENODEV:
        return "Нет такого устройства";
    case ESPIPE:
        return "Недопустимое позиционирование";
    case ESTALE:
        return "Устаревший дескриптор файла NFS";
    case ENOLCK:
        return "Нет свободных блокировок";
    case EOVERFLOW:
        return "Значение слишком велико для типа данных";
    case ETIMEDOUT:
        return "Время ожидания истекло";
    case ECONNREFUSED:
        return "Соединение отвергнуто";
    case EHOSTUNREACH:
        return "Узел недоступен";
    case ENOTCONN:
        return "Нет соединения";
    case EPIPE:
        return "Канал разорван";
    default:
        // Tells SystemErrorText to build a text with the number; the other returns are string
        // literals, which stay valid for the whole run.
        return nullptr;
    }
}

} // namespace

std::string SystemErrorText(int ErrorCode) {
    if (const char* text = KnownErrorText(ErrorCode))
        return text;
    // Keeps an unlisted code identifiable: 9999 gives "Системная ошибка 9999".
    return "Системная ошибка " + std::to_string(ErrorCode);
}

// The code is passed in rather than read from errno here, because building the strings could
// change errno.
EInOutError::EInOutError(const std::string& Path, int ErrorCode)
    : std::runtime_error(Path + ": " + SystemErrorText(ErrorCode))
    , FPath(Path)
    , FErrorCode(ErrorCode) {}

// Leaves FErrorCode at its default 0, which tells a handler that no errno stands behind the
// reason.
EInOutError::EInOutError(const std::string& Path, const std::string& Reason)
    : std::runtime_error(Path + ": " + Reason)
    , FPath(Path) {}
