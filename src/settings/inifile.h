#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmic {

// An INI file read and written with the rules of the Windows profile
// functions, because a Windows service reads the same files that way.
// Reading: the file is read once at construction (a missing or unreadable file
// reads as empty). Writing: setValue stages changes in memory; save() replaces
// the file atomically with every staged change, keeping every other byte.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    bool exists() const { return m_exists; }

    // Section names in file order (as spelled in the file, trimmed).
    QStringList sections() const;
    // The value of key in section, or defaultValue when either is missing.
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool contains(const QString &section, const QString &key) const;

    // Stages a write; refuses (Error) a section holding "]" or a line break, a
    // key holding "=" or a line break, or a value holding a line break.
    void setValue(const QString &section, const QString &key, const QString &value);

    // Permissions of a file that save() creates; an existing file keeps its own.
    void setNewFilePermissions(QFileDevice::Permissions p) { m_newPerms = p; }

    // Writes the staged changes in one atomic replacement; raises Error naming
    // the file when it cannot. Nothing staged: nothing written.
    void save();

private:
    // One line of the file as read: its decoded text for the rules, and its
    // original bytes, which go back unchanged until the line is edited (so even
    // bytes that are not valid in the file's encoding survive a save).
    struct Line {
        QString text;      // without the line break
        QString lineBreak; // "\r\n", "\n", "\r", or empty on a last line without one
        QByteArray raw;    // the bytes of text in the file; unused once edited
        bool edited = false;
    };

    qsizetype findSection(QStringView name) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, QStringView key) const;
    void insertLine(qsizetype index, const QString &text);
    QByteArray encode(const QString &text) const;
    QByteArray render() const;
    QString describePath() const;

    QString m_path;
    bool m_exists = false;
    // The file is there but could not be read: replacing it would lose it.
    bool m_unreadable = false;
    QFileDevice::Permissions m_newPerms = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QList<Line> m_lines;
    QByteArray m_strayTail; // an odd last byte of a UTF-16 file
    enum class Encoding { Utf8, Utf8Bom, Utf16LeBom } m_encoding = Encoding::Utf8;
    // The line break of new lines: the file's first one, CRLF when it has none.
    QString m_newline = QStringLiteral("\r\n");
    bool m_dirty = false;
};

} // namespace velmic
