#pragma once
#include "core/changerecord.h"
#include "util/safefile.h"
#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QHash>
#include <QString>
#include <optional>
#include <QStringList>
#include <QStringView>
#include <memory>

namespace velmic {

// An INI file read and written with the rules of the Windows profile
// functions, because a Windows service reads the same files that way.
//
// Reading: the file is read once at construction. A missing file reads as
// empty. So does a file that is there but cannot be used: unreadable, no
// regular file (a FIFO, a device, a folder...), or larger than kMaxFileSize;
// such a file is never replaced (save() refuses, naming the file and the
// reason; readError() tells it). Reading never blocks. Links are followed.
//
// Writing: setValue stages a change; the object shows it at once. save() takes
// the writers' lock of the file (a lock file "<file>.lock" beside it, shared by
// every program that uses this class), reads the file again, replays the
// staged changes on what it finds, so that another writer's changes in the
// meantime are kept, and replaces the file atomically with the result, keeping
// every other byte. Afterwards the object shows the file as written. Until
// then it shows the file as read at construction, with its own changes.
//
// The replacement keeps the file's mode, owner and group; a writer that may
// not keep the owner keeps the group, and one that cannot keep the group
// either is refused (the programs that read the file through its group could
// no longer read it). Temporary files are ".<name>.velmic-XXXXXX" in the same
// folder, never readable by others; the next save removes any left behind.
class IniFile {
public:
    // A settings file is a few KB; anything beyond this is not one.
    static constexpr qint64 kMaxFileSize = kMaxSettingsFileSize;
    static constexpr int kDefaultLockTimeoutMs = 10000;

    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    bool exists() const { return m_content.exists; }
    // Why the existing file could not be read at construction; empty when it
    // was read (or is missing).
    const QString &readError() const { return m_content.readError; }

    // Section names in file order (as spelled in the file, trimmed).
    QStringList sections() const;
    // One key as the reader finds it: the first section of each name and the
    // first line of each key in it, in file order.
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    QList<Entry> entries() const;
    // What a save from before to after changed, key by key, as the system
    // log records it (place: the file's name and the section). Password keys
    // are secret.
    static QList<Change> changesBetween(const QString &fileName, const QByteArray &before, const QByteArray &after);
    // Puts back the version of the file that the last save replaced (kept
    // beside it as "<file>.previous"), under the writers' lock, and returns
    // what that changed (recorded like any save). The previous version is
    // taken only when it is the file's own (see SettingsFileUpdate::previous)
    // and reads as the file it replaces: it holds requiredSection with each
    // of requiredKeys. Raises Error naming why when there is no such previous
    // version or the file cannot be written; the file then stays as it is.
    static QList<Change> restorePrevious(const QString &path, const QString &requiredSection,
                                         const QStringList &requiredKeys);
    // The value of key in section, or defaultValue when either is missing.
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool contains(const QString &section, const QString &key) const;

    // Stages a write; refuses (Error) a section holding "]" or a line break, a
    // key holding "=" or a line break, or a value holding a line break.
    void setValue(const QString &section, const QString &key, const QString &value);

    // The staged operations below are replayed by save() like setValue, on
    // the file as it is then. Each one that cannot apply is refused (Error)
    // when staged, and again by save() when another writer has changed the
    // file meanwhile so that it no longer applies; save() then writes nothing.

    // Stages the removal of a key: every line of it in the section (the first
    // section of that name), so that the key reads as missing afterwards. A
    // missing section or key is no error: there is nothing to remove.
    void removeKey(const QString &section, const QString &key);
    // Stages the removal of a section: every section of that name, so that
    // the name reads as missing afterwards (a later one would otherwise come
    // to light). A section's lines are its header and every line below it up
    // to the next header, except the comment lines right above that next
    // header, which describe it. The lines above its header belong to the
    // section above, as the profile functions see them, and stay. Blank lines
    // inside or after the section go with it. A missing section is no error.
    void removeSection(const QString &section);
    // Stages a new name for a section (every section of that name), in its
    // header line, which keeps its place, its indentation and any text after
    // "]". Refused when there is no
    // section "from", or when another section already has the name "to"
    // (case ignored, as every name). A change of letter case only is allowed.
    void renameSection(const QString &from, const QString &to);
    // Stages a new, empty section "[name]" at the end of the file; refused
    // when a section of that name exists. Keys then go into it by setValue.
    void addSection(const QString &name);
    // Stages no change, only a condition: the section must still be there
    // when save() replays, so that values staged for a section another
    // writer removed meanwhile do not make a new section of their own.
    void requireSection(const QString &name);
    // Stages no change, only a condition: the key must still read as value
    // (a missing key or section reads as empty) when save() replays, so that
    // a change decided on what was read never overwrites what another
    // program wrote meanwhile. The refusal names the key, not its value.
    void expectValue(const QString &section, const QString &key, const QString &value);

    // Whether two names are the same to the profile functions: blanks around
    // them ignored, and the case of a to z only.
    static bool namesMatch(QStringView a, QStringView b);
    // The one form of every name that matches name: a key for hashes.
    static QString nameKey(QStringView name);

    // Permissions of a file that save() creates; an existing file keeps its own.
    void setNewFilePermissions(QFileDevice::Permissions p) { m_newPerms = p; }
    // The file holds secrets (passwords): every save leaves it unreadable by
    // others, whatever its permissions were (owner and group bits are kept).
    void setHoldsSecrets(bool secret) { m_holdsSecrets = secret; }
    // How long save() waits for another writer to release the file.
    void setLockTimeout(int milliseconds) { m_lockTimeoutMs = milliseconds; }

    // Writes the staged changes in one atomic replacement; raises Error naming
    // the file and the reason when it cannot (SaveConflict when another writer
    // changed what a staged condition or change relies on), leaving the file
    // as it was and the changes staged. Nothing staged, or nothing that makes
    // the file differ: nothing written. The changes are
    // recorded once the writers' lock is released.
    void save();

    // save() in two steps, for a change that spans several stores (a file
    // and the database, two files) and must take effect whole or not at all.
    // prepareSave() takes the writers' lock, replays the staged changes on
    // the file as it is now and writes the result, and the version it
    // replaces, to the disk beside the file: every refusal and every failed
    // write shows here, and changes nothing. The lock is held until the
    // PreparedSave goes; commit() then only renames. A PreparedSave dropped
    // without commit() leaves the file as it was and the changes staged.
    class PreparedSave;
    PreparedSave prepareSave();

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

    // The file as read, with the changes applied to it so far.
    struct Content {
        bool exists = false;
        // The file is there but could not be used: replacing it would lose it.
        QString readError;
        QList<Line> lines;
        QByteArray strayTail; // an odd last byte of a UTF-16 file
        enum class Encoding { Utf8, Utf8Bom, Utf16LeBom } encoding = Encoding::Utf8;
        // The line break of new lines: the file's first one, CRLF when it has none.
        QString newline = QStringLiteral("\r\n");

        void load(const QByteArray &bytes);
        qsizetype findSection(QStringView name) const;
        qsizetype sectionEnd(qsizetype header) const;
        qsizetype findKey(qsizetype header, QStringView key) const;
        qsizetype findOtherSection(QStringView name, qsizetype except) const;
        QString readValue(const QString &sectionName, const QString &keyName) const;
        QList<Entry> entries() const;
        void insertLine(qsizetype index, const QString &text);
        void setValue(const QString &sectionName, const QString &keyName, const QString &value);
        void removeKey(const QString &sectionName, const QString &keyName);
        void removeSection(const QString &sectionName);
        QString renameSection(const QString &from, const QString &to);
        QString addSection(const QString &name);
        QByteArray encode(const QString &text) const;
        QByteArray render() const;

        // The header lines of each section name (IniFile::nameKey), built at
        // the first look-up and kept up to date by the edits that insert or
        // remove lines, so that a look-up per edit (an import's thousands of
        // definitions) does not pass every line each time. Edits of another
        // kind drop it; the next look-up builds it again.
        mutable std::optional<QHash<QString, QList<qsizetype>>> headers;
        void shiftHeaders(qsizetype from, qsizetype by);
    };

    // A staged change, replayed by save() on the file as it is then. Names are
    // checked and trimmed when staged.
    struct Operation {
        enum class Kind { SetValue, RemoveKey, RemoveSection, RenameSection, AddSection, RequireSection, ExpectValue };
        Kind kind = Kind::SetValue;
        QString section;
        QString key;   // the key; the new name of RenameSection
        QString value;
        // Applies the change; returns why it cannot apply (nothing changed
        // then), or an empty text.
        QString applyTo(Content &content) const;
    };

    QString describePath() const;
    [[noreturn]] void refuse(const QString &why) const;
    QString checkedSectionName(const QString &section) const;
    void stage(Operation op);

    QString m_path;
    Content m_content;
    QList<Operation> m_operations;
    QFileDevice::Permissions m_newPerms = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    bool m_holdsSecrets = false;
    int m_lockTimeoutMs = kDefaultLockTimeoutMs;
};

class IniFile::PreparedSave {
public:
    PreparedSave(PreparedSave &&) noexcept;
    ~PreparedSave();
    // What the save changes, key by key, as the system log records it; the
    // caller records them once every lock is released.
    const QList<Change> &changes() const { return m_changes; }
    // Puts the file in place; the IniFile then shows it as written. Raises
    // Error when the rename fails, leaving the file as it was.
    void commit();

private:
    friend class IniFile;
    PreparedSave(IniFile &ini, std::unique_ptr<SettingsFileUpdate> update, Content fresh, QList<Change> changes,
                 bool staged);
    IniFile *m_ini;
    std::unique_ptr<SettingsFileUpdate> m_update;
    Content m_fresh;
    QList<Change> m_changes;
    bool m_staged = false; // false: the file already reads as the save would write it
};

} // namespace velmic
