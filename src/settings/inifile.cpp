#include "settings/inifile.h"
#include "core/errors.h"
#include "core/text.h"
#include "util/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <QStringView>
#include <algorithm>
#include <utility>


namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(IniFile)
};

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

// Whether parse() reads line as a section header: the look-ups of sections,
// which pass every line, skip the work of parsing a key.
bool isSectionLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return i < line.size() && line[i] == u'[';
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

// A line's text as the profile functions read it: a U+FEFF that begins the
// line is a character of it (QString::fromUtf8 would drop it as a byte-order
// mark, and a key that begins with it would never read back).
QString lineFromUtf8(const QByteArray &raw)
{
    qsizetype marks = 0;
    while (raw.sliced(marks * kUtf8Bom.size()).startsWith(kUtf8Bom))
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(raw);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(raw.sliced(marks * kUtf8Bom.size()));
}
const QByteArray kUtf16LeBom("\xFF\xFE");

} // namespace

// ------------------------------------------------------------------------

void IniFile::Content::load(const QByteArray &bytes)
{
    headers.reset();
    lines.clear();
    strayTail.clear();
    encoding = Encoding::Utf8;
    newline = QStringLiteral("\r\n");

    qsizetype start = 0;
    if (bytes.startsWith(kUtf16LeBom)) {
        encoding = Encoding::Utf16LeBom;
        start = kUtf16LeBom.size();
    } else if (bytes.startsWith(kUtf8Bom)) {
        encoding = Encoding::Utf8Bom;
        start = kUtf8Bom.size();
    }
    const bool utf16 = encoding == Encoding::Utf16LeBom;
    const qsizetype unit = utf16 ? 2 : 1;
    // A stray odd byte at the end of a UTF-16 file is no code unit; it is
    // written back last, where it cannot shift the lines written before it.
    const qsizetype end = start + (bytes.size() - start) / unit * unit;
    strayTail = bytes.sliced(end);
    auto unitAt = [&](qsizetype pos) -> char16_t {
        return utf16 ? char16_t(uchar(bytes[pos]) | (uchar(bytes[pos + 1]) << 8)) : char16_t(uchar(bytes[pos]));
    };
    auto addLine = [&](QByteArray raw, const QString &lineBreak) {
        Line line;
        line.text = utf16 ? fromUtf16Le(raw) : lineFromUtf8(raw);
        line.raw = std::move(raw);
        line.lineBreak = lineBreak;
        lines.append(std::move(line));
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

    for (const Line &line : std::as_const(lines)) {
        if (!line.lineBreak.isEmpty()) {
            newline = line.lineBreak;
            break;
        }
    }
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    const SettingsFileState state = readSettingsFile(m_path);
    m_content.exists = state.exists;
    m_content.readError = state.error;
    if (state.exists && state.error.isEmpty())
        m_content.load(state.bytes);
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &line : m_content.lines) {
        const Parsed p = parse(line.text);
        // The profile functions return the names as a list ended by an empty
        // one, so an empty name cannot be listed.
        if (p.kind == Kind::Section && !p.name.isEmpty())
            names << p.name.toString();
    }
    return names;
}

namespace {
// Names as keys of a hash, compared as sameName compares them, so that a
// look-up stands in for a search of every name. The hash is that of the names
// with a to z in upper case, worked out once, and a look-up compares the names
// themselves only where it agrees. Views: what they name must outlive them.
struct NameKey {
    QStringView section;
    QStringView key;
    size_t hash;

    NameKey(QStringView sectionName, QStringView keyName)
        : section(sectionName), key(keyName)
    {
        // Folded on the stack; only a name longer than any real one goes to
        // the heap.
        QVarLengthArray<char16_t, 256> folded;
        for (const QStringView name : {section, key}) {
            for (const QChar ch : name) {
                const char16_t c = ch.unicode();
                folded.append(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
            }
            // A section name never holds "]": section and key cannot run
            // together.
            folded.append(u']');
        }
        hash = qHashBits(folded.constData(), size_t(folded.size()) * sizeof(char16_t), QHashSeed::globalSeed());
    }
    friend bool operator==(const NameKey &a, const NameKey &b)
    {
        return a.hash == b.hash && sameName(a.section, b.section) && sameName(a.key, b.key);
    }
};

size_t qHash(const NameKey &n, size_t = 0)
{
    return n.hash;
}

// A key as the reader finds it, in views of the line texts.
struct EntryView {
    QStringView section;
    QStringView key;
    QStringView value;
};

// The keys as the reader finds them: the first section of each name and the
// first line of each key in it, in file order. One pass, whatever the number
// of sections or keys (a definitions file may hold many thousands). Lines is
// the content's list of lines, whose type is private to the class.
template <typename Lines>
QList<EntryView> entryViews(const Lines &lines)
{
    QList<EntryView> found;
    found.reserve(lines.size());
    QSet<NameKey> sectionsSeen;
    QSet<NameKey> keysSeen;
    bool reading = false; // in the first section of its name
    QStringView section;
    for (const auto &line : lines) {
        const Parsed p = parse(line.text);
        if (p.kind == Kind::Section) {
            section = p.name;
            const qsizetype before = sectionsSeen.size();
            sectionsSeen.insert(NameKey(section, {}));
            reading = sectionsSeen.size() != before;
            keysSeen.clear();
        } else if (p.kind == Kind::Key && reading && !p.name.isEmpty()) {
            const qsizetype before = keysSeen.size();
            keysSeen.insert(NameKey({}, p.name));
            if (keysSeen.size() != before)
                found.append({section, p.name, valueOf(line.text, p)});
        }
    }
    return found;
}
} // namespace

QList<IniFile::Entry> IniFile::Content::entries() const
{
    QList<Entry> found;
    const QList<EntryView> views = entryViews(lines);
    found.reserve(views.size());
    // One copy of a section's name for all its keys.
    QStringView sectionView;
    QString section;
    for (const EntryView &e : views) {
        if (e.section.constData() != sectionView.constData() || e.section.size() != sectionView.size()) {
            sectionView = e.section;
            section = sectionView.toString();
        }
        found.append({section, e.key.toString(), e.value.toString()});
    }
    return found;
}

QList<IniFile::Entry> IniFile::entries() const { return m_content.entries(); }

QList<Change> IniFile::changesBetween(const QString &fileName, const QByteArray &before, const QByteArray &after)
{
    Content a, b;
    // Room for every line at once: growing the list copies every line read so
    // far, again and again, in a file of many thousands of sections.
    a.lines.reserve(before.count('\n') + 1);
    b.lines.reserve(after.count('\n') + 1);
    a.load(before);
    b.load(after);
    // Views, not copies: only the changes are made texts of their own.
    const QList<EntryView> was = entryViews(a.lines), now = entryViews(b.lines);
    // Each name is there once in each version, so one look-up per new entry
    // pairs them all, and an old entry never looked up is gone.
    QHash<NameKey, qsizetype> wasAt;
    wasAt.reserve(was.size());
    for (qsizetype i = 0; i < was.size(); ++i)
        wasAt.insert(NameKey(was[i].section, was[i].key), i);
    QList<bool> kept(was.size(), false);
    auto change = [&](const EntryView &e, const EntryView *old, const EntryView *neu) {
        return Change{QStringLiteral("%1 [%2]").arg(fileName, e.section.toString()), e.key.toString(),
                      old ? old->value.toString() : QString(), neu ? neu->value.toString() : QString(),
                      sameName(e.key, u"Password")};
    };
    QList<Change> changes;
    for (const EntryView &e : now) {
        const auto at = wasAt.constFind(NameKey(e.section, e.key));
        const EntryView *old = nullptr;
        if (at != wasAt.cend()) {
            old = &was[*at];
            kept[*at] = true;
        }
        if (!old || old->value != e.value || old->key != e.key || old->section != e.section)
            changes << change(e, old, &e);
    }
    for (qsizetype i = 0; i < was.size(); ++i)
        if (!kept[i])
            changes << change(was[i], &was[i], nullptr);
    return changes;
}

qsizetype IniFile::Content::findSection(QStringView name) const
{
    if (!headers) {
        headers.emplace();
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (isSectionLine(lines.at(i).text))
                (*headers)[IniFile::nameKey(parse(lines.at(i).text).name)].append(i);
    }
    const auto it = headers->constFind(IniFile::nameKey(name));
    return it == headers->cend() || it->isEmpty() ? -1 : it->constFirst();
}

void IniFile::Content::shiftHeaders(qsizetype from, qsizetype by)
{
    if (!headers)
        return;
    for (QList<qsizetype> &at : *headers)
        for (qsizetype &line : at)
            if (line >= from)
                line += by;
}

qsizetype IniFile::Content::sectionEnd(qsizetype header) const
{
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (isSectionLine(lines.at(i).text))
            return i;
    }
    return lines.size();
}

qsizetype IniFile::Content::findKey(qsizetype header, QStringView key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Key && sameName(p.name, key))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    // The profile functions trim the names they are given, as they trim the
    // names in the file.
    const qsizetype header = m_content.findSection(trimBlanks(section));
    if (header < 0)
        return defaultValue;
    const qsizetype at = m_content.findKey(header, trimBlanks(key));
    if (at < 0)
        return defaultValue;
    const QString &text = m_content.lines.at(at).text;
    return valueOf(text, parse(text)).toString();
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const qsizetype header = m_content.findSection(trimBlanks(section));
    return header >= 0 && m_content.findKey(header, trimBlanks(key)) >= 0;
}

bool IniFile::namesMatch(QStringView a, QStringView b)
{
    return sameName(trimBlanks(a), trimBlanks(b));
}

QString IniFile::nameKey(QStringView name)
{
    QString key = trimBlanks(name).toString();
    for (QChar &c : key)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(char16_t(c.unicode() - 32));
    return key;
}

void IniFile::refuse(const QString &why) const
{
    throw Error(Text::tr("เขียนลงไฟล์ %1 ไม่ได้: %2").arg(describePath(), why));
}

QString IniFile::checkedSectionName(const QString &section) const
{
    // Each refusal stops a write that would read back as something else, or
    // that would plant lines (keys, sections) the caller never asked for.
    if (hasLineBreak(section))
        refuse(Text::tr("ชื่อส่วน '%1' มีการขึ้นบรรทัดใหม่").arg(section));
    if (section.contains(u']'))
        refuse(Text::tr("ชื่อส่วน '%1' มีเครื่องหมาย \"]\"").arg(section));
    if (containsNul(section))
        refuse(Text::tr("ชื่อส่วน '%1' มีอักขระ NUL").arg(QString(section).replace(QChar(0), QStringLiteral("\\0"))));
    const QString name = trimBlanks(section).toString();
    if (name.isEmpty())
        refuse(Text::tr("ชื่อส่วนว่างเปล่า"));
    return name;
}

void IniFile::stage(Operation op)
{
    const QString why = op.applyTo(m_content);
    if (!why.isEmpty())
        refuse(why);
    m_operations.append(std::move(op));
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = checkedSectionName(section);
    const QString keyName = trimBlanks(key).toString();
    if (hasLineBreak(key))
        refuse(Text::tr("ชื่อคีย์ '%1' มีการขึ้นบรรทัดใหม่").arg(key));
    if (key.contains(u'='))
        refuse(Text::tr("ชื่อคีย์ '%1' มีเครื่องหมาย \"=\"").arg(key));
    if (keyName.isEmpty())
        refuse(Text::tr("ชื่อคีย์ว่างเปล่า"));
    // Written first on its line, such a key would make a comment or a section.
    if (keyName.front() == u';' || keyName.front() == u'[')
        refuse(Text::tr("ชื่อคีย์ '%1' ขึ้นต้นด้วย \"%2\"").arg(key, keyName.front()));
    if (hasLineBreak(value))
        refuse(Text::tr("ค่าของคีย์ '%1' มีการขึ้นบรรทัดใหม่").arg(key));
    // The service reads the file with C strings: a NUL would end the text
    // there, silently.
    if (containsNul(key) || containsNul(value))
        refuse(Text::tr("คีย์ '%1' หรือค่าของคีย์มีอักขระ NUL").arg(QString(key).replace(QChar(0), QStringLiteral("\\0"))));
    stage({Operation::Kind::SetValue, sectionName, keyName, value});
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    // A name that no line can hold matches no line: there is nothing to remove.
    const QString sectionName = trimBlanks(section).toString();
    const QString keyName = trimBlanks(key).toString();
    if (sectionName.isEmpty() || keyName.isEmpty())
        return;
    stage({Operation::Kind::RemoveKey, sectionName, keyName, {}});
}

void IniFile::removeSection(const QString &section)
{
    const QString sectionName = trimBlanks(section).toString();
    if (sectionName.isEmpty())
        return;
    stage({Operation::Kind::RemoveSection, sectionName, {}, {}});
}

void IniFile::renameSection(const QString &from, const QString &to)
{
    const QString newName = checkedSectionName(to);
    stage({Operation::Kind::RenameSection, checkedSectionName(from), newName, {}});
}

void IniFile::addSection(const QString &name)
{
    stage({Operation::Kind::AddSection, checkedSectionName(name), {}, {}});
}

void IniFile::requireSection(const QString &name)
{
    stage({Operation::Kind::RequireSection, checkedSectionName(name), {}, {}});
}

void IniFile::expectValue(const QString &section, const QString &key, const QString &value)
{
    stage({Operation::Kind::ExpectValue, checkedSectionName(section), trimBlanks(key).toString(), value});
}

QString IniFile::Content::readValue(const QString &sectionName, const QString &keyName) const
{
    const qsizetype header = findSection(sectionName);
    const qsizetype at = header < 0 ? -1 : findKey(header, keyName);
    if (at < 0)
        return {};
    const Line &line = lines.at(at);
    return valueOf(line.text, parse(line.text)).toString();
}

QString IniFile::Operation::applyTo(Content &content) const
{
    switch (kind) {
    case Kind::SetValue:
        content.setValue(section, key, value);
        break;
    case Kind::RemoveKey:
        content.removeKey(section, key);
        break;
    case Kind::RemoveSection:
        content.removeSection(section);
        break;
    case Kind::RenameSection:
        return content.renameSection(section, key);
    case Kind::AddSection:
        return content.addSection(section);
    case Kind::RequireSection:
        if (content.findSection(section) < 0)
            return Text::tr("ไม่มีส่วน '%1'").arg(section);
        break;
    case Kind::ExpectValue:
        if (content.readValue(section, key) != value)
            return Text::tr("ค่า %1 ในส่วน '%2' เปลี่ยนไปจากค่าที่อ่านไว้แล้ว").arg(key, section);
        break;
    }
    return {};
}

void IniFile::Content::setValue(const QString &sectionName, const QString &keyName, const QString &value)
{
    const QString written = writtenValue(value);

    const qsizetype header = findSection(sectionName);
    if (header < 0) {
        insertLine(lines.size(), QLatin1Char('[') + sectionName + QLatin1Char(']'));
        insertLine(lines.size(), keyName + QLatin1Char('=') + written);
        return;
    }

    const qsizetype at = findKey(header, keyName);
    if (at >= 0) {
        Line &line = lines[at];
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
        const Kind kind = parse(lines.at(i).text).kind;
        if (kind == Kind::Key || kind == Kind::Text)
            last = i;
    }
    insertLine(last + 1, keyName + QLatin1Char('=') + written);
}

void IniFile::Content::removeKey(const QString &sectionName, const QString &keyName)
{
    const qsizetype header = findSection(sectionName);
    if (header < 0)
        return;
    for (qsizetype at; (at = findKey(header, keyName)) >= 0;) {
        lines.remove(at);
        shiftHeaders(at + 1, -1);
    }
}

namespace {
bool isComment(const QString &text)
{
    return parse(text).kind == Kind::Comment;
}
} // namespace

void IniFile::Content::removeSection(const QString &sectionName)
{
    for (qsizetype header; (header = findSection(sectionName)) >= 0;) {
        // The lines above the header belong to the section above it, as the
        // profile functions see them: a comment there stays.
        const qsizetype begin = header;
        qsizetype end = sectionEnd(header);
        if (end < lines.size()) {
            while (end - 1 > header && isComment(lines.at(end - 1).text))
                --end;
        }
        lines.remove(begin, end - begin);
        headers.reset();
    }
}

qsizetype IniFile::Content::findOtherSection(QStringView name, qsizetype except) const
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == except)
            continue;
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, name))
            return i;
    }
    return -1;
}

QString IniFile::Content::renameSection(const QString &from, const QString &to)
{
    // Every section of that name: one left behind would come to light under
    // the old name (the profile functions read the first of a name only).
    QList<qsizetype> headers;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, from))
            headers << i;
    }
    if (headers.isEmpty())
        return Text::tr("ไม่มีส่วน '%1'").arg(from);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, to) && !headers.contains(i))
            return Text::tr("มีส่วน '%1' อยู่แล้ว").arg(to);
    }
    for (const qsizetype header : std::as_const(headers)) {
        Line &line = lines[header];
        const Parsed p = parse(line.text);
        if (p.name == to)
            continue;
        const qsizetype at = p.name.constData() - line.text.constData();
        line.text = line.text.left(at) + to + line.text.mid(at + p.name.size());
        line.edited = true;
    }
    this->headers.reset();
    return {};
}

QString IniFile::Content::addSection(const QString &name)
{
    if (findSection(name) >= 0)
        return Text::tr("มีส่วน '%1' อยู่แล้ว").arg(name);
    insertLine(lines.size(), QLatin1Char('[') + name + QLatin1Char(']'));
    return {};
}

void IniFile::Content::insertLine(qsizetype index, const QString &text)
{
    // Only the file's last line can lack a line break.
    if (index > 0 && lines[index - 1].lineBreak.isEmpty())
        lines[index - 1].lineBreak = newline;
    Line line;
    line.text = text;
    line.lineBreak = newline;
    line.edited = true;
    const bool header = isSectionLine(text);
    lines.insert(index, std::move(line));
    shiftHeaders(index, 1);
    if (header && headers) {
        QList<qsizetype> &at = (*headers)[IniFile::nameKey(parse(text).name)];
        at.insert(std::lower_bound(at.begin(), at.end(), index), index);
    }
}

QByteArray IniFile::Content::encode(const QString &text) const
{
    return encoding == Encoding::Utf16LeBom ? toUtf16Le(text) : text.toUtf8();
}

QByteArray IniFile::Content::render() const
{
    QByteArray bytes;
    if (encoding == Encoding::Utf8Bom)
        bytes += kUtf8Bom;
    else if (encoding == Encoding::Utf16LeBom)
        bytes += kUtf16LeBom;
    for (const Line &line : lines) {
        bytes += line.edited ? encode(line.text) : line.raw;
        bytes += encode(line.lineBreak);
    }
    return bytes + strayTail;
}

QString IniFile::describePath() const
{
    return QLatin1Char('\'') + QDir::toNativeSeparators(m_path) + QLatin1Char('\'');
}

void IniFile::save()
{
    if (m_operations.isEmpty())
        return;
    QList<Change> changes;
    {
        PreparedSave prepared = prepareSave();
        prepared.commit();
        changes = prepared.changes();
    }
    // Sent once the lock is released: a slow log never holds another writer.
    recordChanges(changes);
}

IniFile::PreparedSave IniFile::prepareSave()
{
    const QString shown = describePath();
    // The object's view was not the file; its changes were decided on nothing.
    if (!m_content.readError.isEmpty())
        throw Error(Text::tr("เขียน %1 ไม่ได้: %2").arg(shown, m_content.readError));

    auto update = std::make_unique<SettingsFileUpdate>(
        m_path, shown, SettingsFileUpdate::Options{m_newPerms, m_holdsSecrets, m_lockTimeoutMs});
    const SettingsFileState &now = update->current();
    if (!now.error.isEmpty())
        throw Error(Text::tr("เขียน %1 ไม่ได้: %2").arg(shown, now.error));

    // Our changes, on the file as it is now: another writer's changes stay.
    Content fresh;
    fresh.exists = now.exists;
    if (now.exists)
        fresh.load(now.bytes);
    for (const Operation &op : std::as_const(m_operations)) {
        const QString why = op.applyTo(fresh);
        if (!why.isEmpty())
            throw SaveConflict(Text::tr("เขียน %1 ไม่ได้: %2 เพราะโปรแกรมอื่นเปลี่ยนไฟล์ในระหว่างนั้น "
                                 "จึงไม่ได้เขียนสิ่งใดลงไฟล์")
                            .arg(shown, why));
    }
    QList<Change> changes;
    bool staged = false;
    if (!m_operations.isEmpty()) {
        const QByteArray written = fresh.render();
        // The same bytes again would only give the file a new inode and time
        // stamp, which the service's readers take for a change. A file of
        // secrets that others may read is written anyway: that closes it.
        const bool openToOthers = m_holdsSecrets
            && (QFile::permissions(m_path) & (QFileDevice::ReadOther | QFileDevice::WriteOther));
        if (!now.exists || written != now.bytes || openToOthers) {
            update->stage(written);
            staged = true;
            changes = changesBetween(QFileInfo(m_path).fileName(), now.bytes, written);
        }
    }
    return PreparedSave(*this, std::move(update), std::move(fresh), std::move(changes), staged);
}

IniFile::PreparedSave::PreparedSave(IniFile &ini, std::unique_ptr<SettingsFileUpdate> update, Content fresh,
                                    QList<Change> changes, bool staged)
    : m_ini(&ini), m_update(std::move(update)), m_fresh(std::move(fresh)), m_changes(std::move(changes)),
      m_staged(staged)
{
}

IniFile::PreparedSave::PreparedSave(PreparedSave &&) noexcept = default;
IniFile::PreparedSave::~PreparedSave() = default;

void IniFile::PreparedSave::commit()
{
    if (m_ini->m_operations.isEmpty())
        return;
    if (m_staged)
        m_update->commit();
    m_fresh.exists = true;
    m_ini->m_content = std::move(m_fresh);
    m_ini->m_operations.clear();
}

QList<Change> IniFile::restorePrevious(const QString &path, const QString &requiredSection,
                                       const QStringList &requiredKeys)
{
    const QString shown = QDir::toNativeSeparators(path);
    QList<Change> changes;
    {
        SettingsFileUpdate update(path, shown,
                                  {QFileDevice::ReadOwner | QFileDevice::WriteOwner, false, kDefaultLockTimeoutMs});
        const SettingsFileState &now = update.current();
        if (!now.error.isEmpty())
            throw Error(Text::tr("เขียน %1 ไม่ได้: %2").arg(shown, now.error));
        const QString previousShown = QDir::toNativeSeparators(update.previousPath());
        const SettingsFileState previous = update.previous();
        if (!previous.exists)
            throw Error(Text::tr("%1 ไม่มีฉบับก่อนหน้าให้นำกลับมาใช้ (ไม่มีไฟล์ %2)").arg(shown, previousShown));
        if (!previous.error.isEmpty())
            throw Error(Text::tr("ไม่นำ %1 กลับมาใช้: %2 ไฟล์ %3 ยังคงเดิม").arg(previousShown, previous.error, shown));
        // A copy cut short, or some other file, would replace the settings
        // with less than they were.
        Content content;
        content.load(previous.bytes);
        const qsizetype header = content.findSection(requiredSection);
        if (header < 0)
            throw Error(Text::tr("ไม่นำ %1 กลับมาใช้: ไม่มีส่วน [%2] จึงไม่ใช่ฉบับที่ใช้ได้ของไฟล์นี้ ไฟล์ %3 ยังคงเดิม")
                            .arg(previousShown, requiredSection, shown));
        for (const QString &key : requiredKeys) {
            if (content.findKey(header, key) < 0)
                throw Error(Text::tr("ไม่นำ %1 กลับมาใช้: ไม่มีคีย์ %2 ในส่วน [%3] จึงไม่ใช่ฉบับที่ใช้ได้ของไฟล์นี้ "
                                     "ไฟล์ %4 ยังคงเดิม")
                                .arg(previousShown, key, requiredSection, shown));
        }
        changes = changesBetween(QFileInfo(path).fileName(), now.bytes, previous.bytes);
        if (previous.bytes != now.bytes)
            update.replace(previous.bytes);
    }
    recordChanges(changes);
    return changes;
}

} // namespace velmic
