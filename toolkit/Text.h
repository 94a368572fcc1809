#pragma once
// File names are bytes as the file system gives them; the windows show them as text.

#include <QFile>
#include <QString>

#include <string>

inline QString ToQt(const std::string& Text) {
    return QFile::decodeName(QByteArray::fromStdString(Text));
}

inline std::string FromQt(const QString& Text) {
    return QFile::encodeName(Text).toStdString();
}
