#include "settings/inifile.h"
#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringView>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmic {

namespace {

// The profile functions' blanks; other control characters are text.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Names compare without regard to the case of a to z only, as the Windows
// service does; other letters must match exactly.
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool hasOuterQuotes(QStringView v)
{
    return v.size() >= 2 && isQuote(v.front()) && v.back() == v.front();
}

QStringView unquote(QStringView v)
{
    return hasOuterQuotes(v) ? v.sliced(1, v.size() - 2) : v;
}

// The text that reads back as exactly v after the reader trims blanks and
// removes one pair of outer quotes.
QString writtenValue(const QString &v)
{
    if (v.isEmpty())
        return v;
    if (isBlank(v.front()) || isBlank(v.back()) || hasOuterQuotes(v))
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

enum class Kind { Blank, Comment, Section, Key, Text };

// What one line means to the reader. name is a section name or a key;
// valueBegin/valueEnd delimit a key's value, trimmed but still quoted.
struct Parsed {
    Kind kind = Kind::Blank;
    QStringView name;
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

Parsed parse(QStringView line)
{
    Parsed p;
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size())
        return p;
    if (line[i] == u';') {
        p.kind = Kind::Comment;
        return p;
    }
    if (line[i] == u'[') {
        p.kind = Kind::Section;
        qsizetype close = line.indexOf(u']', i + 1);
        if (close < 0)
            close = line.size();
        p.name = trimBlanks(line.sliced(i + 1, close - i - 1));
        return p;
    }
    const qsizetype eq = line.indexOf(u'=', i);
    if (eq < 0) {
        p.kind = Kind::Text;
        return p;
    }
    p.kind = Kind::Key;
    p.name = trimBlanks(line.sliced(i, eq - i));
    qsizetype b = eq + 1, e = line.size();
    while (b < e && isBlank(line[b]))
        ++b;
    while (e > b && isBlank(line[e - 1]))
        --e;
    p.valueBegin = b;
    p.valueEnd = e;
    return p;
}

QStringView valueOf(QStringView line, const Parsed &p)
{
    return unquote(line.sliced(p.valueBegin, p.valueEnd - p.valueBegin));
}

// UTF-16LE by hand: it keeps lone surrogates and needs no aligned buffer.
QString fromUtf16Le(const QByteArray &bytes)
{
    QString s(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return s;
}

QByteArray toUtf16Le(const QString &s)
{
    QByteArray bytes(s.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        bytes[2 * i] = char(u & 0xff);
        bytes[2 * i + 1] = char(u >> 8);
    }
    return bytes;
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    m_exists = QFileInfo::exists(m_path);
    if (!m_exists)
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }

    qsizetype start = 0;
    if (bytes.startsWith(kUtf16LeBom)) {
        m_encoding = Encoding::Utf16LeBom;
        start = kUtf16LeBom.size();
    } else if (bytes.startsWith(kUtf8Bom)) {
        m_encoding = Encoding::Utf8Bom;
        start = kUtf8Bom.size();
    }
    const bool utf16 = m_encoding == Encoding::Utf16LeBom;
    const qsizetype unit = utf16 ? 2 : 1;
    // A stray odd byte at the end of a UTF-16 file is no code unit; it is
    // written back last, where it cannot shift the lines written before it.
    const qsizetype end = start + (bytes.size() - start) / unit * unit;
    m_strayTail = bytes.sliced(end);
    auto unitAt = [&](qsizetype pos) -> char16_t {
        return utf16 ? char16_t(uchar(bytes[pos]) | (uchar(bytes[pos + 1]) << 8)) : char16_t(uchar(bytes[pos]));
    };
    auto addLine = [&](QByteArray raw, const QString &lineBreak) {
        Line line;
        line.text = utf16 ? fromUtf16Le(raw) : QString::fromUtf8(raw);
        line.raw = std::move(raw);
        line.lineBreak = lineBreak;
        m_lines.append(std::move(line));
    };

    qsizetype lineStart = start, pos = start;
    while (pos < end) {
        const char16_t c = unitAt(pos);
        if (c != u'\r' && c != u'\n') {
            pos += unit;
            continue;
        }
        const qsizetype breakAt = pos;
        pos += unit;
        QString lineBreak = c == u'\r' ? QStringLiteral("\r") : QStringLiteral("\n");
        if (c == u'\r' && pos < end && unitAt(pos) == u'\n') {
            lineBreak = QStringLiteral("\r\n");
            pos += unit;
        }
        addLine(bytes.sliced(lineStart, breakAt - lineStart), lineBreak);
        lineStart = pos;
    }
    if (lineStart < end)
        addLine(bytes.sliced(lineStart, end - lineStart), QString());

    for (const Line &line : std::as_const(m_lines)) {
        if (!line.lineBreak.isEmpty()) {
            m_newline = line.lineBreak;
            break;
        }
    }
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        const Parsed p = parse(line.text);
        // The profile functions return the names as a list ended by an empty
        // one, so an empty name cannot be listed.
        if (p.kind == Kind::Section && !p.name.isEmpty())
            names << p.name.toString();
    }
    return names;
}

qsizetype IniFile::findSection(QStringView name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Parsed p = parse(m_lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, name))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    for (qsizetype i = header + 1; i < m_lines.size(); ++i) {
        if (parse(m_lines.at(i).text).kind == Kind::Section)
            return i;
    }
    return m_lines.size();
}

qsizetype IniFile::findKey(qsizetype header, QStringView key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(m_lines.at(i).text);
        if (p.kind == Kind::Key && sameName(p.name, key))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    // The profile functions trim the names they are given, as they trim the
    // names in the file.
    const qsizetype header = findSection(trimBlanks(section));
    if (header < 0)
        return defaultValue;
    const qsizetype at = findKey(header, trimBlanks(key));
    if (at < 0)
        return defaultValue;
    const QString &text = m_lines.at(at).text;
    return valueOf(text, parse(text)).toString();
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const qsizetype header = findSection(trimBlanks(section));
    return header >= 0 && findKey(header, trimBlanks(key)) >= 0;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = trimBlanks(section).toString();
    const QString keyName = trimBlanks(key).toString();
    auto refuse = [this](const QString &why) {
        throw Error(QStringLiteral("Cannot write to %1: %2").arg(describePath(), why));
    };
    // Each refusal stops a write that would read back as something else, or
    // that would plant lines (keys, sections) the caller never asked for.
    if (hasLineBreak(section))
        refuse(QStringLiteral("the section name '%1' holds a line break").arg(section));
    if (section.contains(u']'))
        refuse(QStringLiteral("the section name '%1' holds \"]\"").arg(section));
    if (sectionName.isEmpty())
        refuse(QStringLiteral("the section name is empty"));
    if (hasLineBreak(key))
        refuse(QStringLiteral("the key name '%1' holds a line break").arg(key));
    if (key.contains(u'='))
        refuse(QStringLiteral("the key name '%1' holds \"=\"").arg(key));
    if (keyName.isEmpty())
        refuse(QStringLiteral("the key name is empty"));
    // Written first on its line, such a key would make a comment or a section.
    if (keyName.front() == u';' || keyName.front() == u'[')
        refuse(QStringLiteral("the key name '%1' begins with \"%2\"").arg(key, keyName.front()));
    if (hasLineBreak(value))
        refuse(QStringLiteral("the value of key '%1' holds a line break").arg(key));

    const QString written = writtenValue(value);
    m_dirty = true;

    const qsizetype header = findSection(sectionName);
    if (header < 0) {
        insertLine(m_lines.size(), QLatin1Char('[') + sectionName + QLatin1Char(']'));
        insertLine(m_lines.size(), keyName + QLatin1Char('=') + written);
        return;
    }

    const qsizetype at = findKey(header, keyName);
    if (at >= 0) {
        Line &line = m_lines[at];
        const Parsed p = parse(line.text);
        // A value that already reads back right keeps its line as it is.
        if (valueOf(line.text, p) == value)
            return;
        // Only the value changes: indentation, the key's spelling, the blanks
        // around "=" and after the value stay.
        line.text = line.text.left(p.valueBegin) + written + line.text.mid(p.valueEnd);
        line.edited = true;
        return;
    }

    // Below the section's last line of content, so that comments and blank
    // lines that close the section stay below it.
    qsizetype last = header;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Kind kind = parse(m_lines.at(i).text).kind;
        if (kind == Kind::Key || kind == Kind::Text)
            last = i;
    }
    insertLine(last + 1, keyName + QLatin1Char('=') + written);
}

void IniFile::insertLine(qsizetype index, const QString &text)
{
    // Only the file's last line can lack a line break.
    if (index > 0 && m_lines[index - 1].lineBreak.isEmpty())
        m_lines[index - 1].lineBreak = m_newline;
    Line line;
    line.text = text;
    line.lineBreak = m_newline;
    line.edited = true;
    m_lines.insert(index, std::move(line));
}

QByteArray IniFile::encode(const QString &text) const
{
    return m_encoding == Encoding::Utf16LeBom ? toUtf16Le(text) : text.toUtf8();
}

QByteArray IniFile::render() const
{
    QByteArray bytes;
    if (m_encoding == Encoding::Utf8Bom)
        bytes += kUtf8Bom;
    else if (m_encoding == Encoding::Utf16LeBom)
        bytes += kUtf16LeBom;
    for (const Line &line : m_lines) {
        bytes += line.edited ? encode(line.text) : line.raw;
        bytes += encode(line.lineBreak);
    }
    return bytes + m_strayTail;
}

QString IniFile::describePath() const
{
    return QLatin1Char('\'') + QDir::toNativeSeparators(m_path) + QLatin1Char('\'');
}

void IniFile::save()
{
    if (!m_dirty)
        return;
    const QString shown = describePath();
    if (m_unreadable)
        throw Error(QStringLiteral("Cannot write %1: the file exists but could not be read").arg(shown));
    const QFileInfo info(m_path);
    // QSaveFile would fail as well, but with a message that hides the cause.
    if (!info.absoluteDir().exists())
        throw Error(QStringLiteral("Cannot write %1: its folder does not exist").arg(shown));
    const bool isNew = !info.exists();

    // QSaveFile writes a temporary file beside the target, syncs it and renames
    // it over the target, so a crash or a full disk leaves the old file or the
    // new one. It gives the temporary file the permissions of an existing
    // target; a new file gets ours before it becomes visible.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
    if (isNew && !file.setPermissions(m_newPerms))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
#ifdef Q_OS_UNIX
    // The replacement would belong to whoever runs the tool; a shared file
    // must keep the owner and group through which its readers reach it.
    struct stat st;
    if (!isNew && ::stat(QFile::encodeName(m_path).constData(), &st) == 0)
        (void)::fchown(file.handle(), st.st_uid, st.st_gid);
#endif
    const QByteArray bytes = render();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
    m_dirty = false;
    m_exists = true;
}

} // namespace velmic
