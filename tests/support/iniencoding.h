#pragma once
#include <QByteArray>
#include <QString>

// The bytes of a settings file's text in one of the encodings the INI layer
// reads and keeps: "utf8", "utf8bom" or "utf16le" (with its BOM).
inline QByteArray encodedIni(const QString &text, const QString &encoding)
{
    if (encoding == QLatin1String("utf16le")) {
        QByteArray bytes("\xFF\xFE");
        for (QChar c : text) {
            bytes += char(c.unicode() & 0xff);
            bytes += char(c.unicode() >> 8);
        }
        return bytes;
    }
    if (encoding == QLatin1String("utf8bom"))
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return text.toUtf8();
}
