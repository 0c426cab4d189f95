/*
 * Exports and imports the tool's settings as one JSON document. readSettings gathers velmic.ini,
 * the slot rows, the document types and the definitions into a Settings record. exportSettings
 * writes that record as JSON. importSettings parses a document into the same record, checks it
 * against the stored one and computes the Change list. It then stages both file saves and applies
 * everything: prepared saves, a pending-import record, one database transaction, then file
 * renames. finishPendingImport replays that record through importSettings after an interrupted
 * import.
 */
#include "admin/settingsdocument.h"
#include "configdb/doctyperules.h"
#include "configdb/doctypetable.h"
#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "core/text.h"
#include "util/safefile.h"
#include "settings/conndefs.h"
#include "settings/generalrules.h"
#include "settings/inifile.h"
#include "settings/programsettings.h"
#include "util/documentscan.h"
#include "util/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>
#include <optional>

namespace velmic {

namespace {

// Compared with stored types by seq; a type read from a document carries key 0, so an update takes
// the stored row's key.
struct DocType {
    int key = 0; // VTD_KEY; 0 for one the document brings
    int seq = 0;
    QString titleTh, titleEn, prefix;
    // Compares only the three texts, not key or sequence.
    bool sameText(const DocType &o) const
    {
        return titleTh == o.titleTh && titleEn == o.titleEn && prefix == o.prefix;
    }
};

// Program values stay as texts so that a document's values reach checkProgramValues exactly as
// given.
struct Settings {
    QString port, slotCount, countLogin;
    std::map<int, SlotRow> slotRows;
    QList<DocType> docTypes;
    QList<ConnectionDefinitions::Keys> definitions;
};

QString iniPath(const AppContext &ctx) { return ctx.path(QStringLiteral("velmic.ini")); }

QString nullAsNull(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

QList<DocType> storedDocTypes(DbConnection &conn)
{
    using T = DocTypeTable;
    QList<DocType> types;
    for (const T::Values &v : T(conn.db()).readAll())
        // A NULL stays a null text, so that a change is made only over the
        // row as it reads (a null text equals an empty one everywhere else).
        types.append({v[T::VTD_KEY].toInt(), v[T::VTD_SEQ].toInt(), nullAsNull(v[T::VTD_DESC_TH]),
                      nullAsNull(v[T::VTD_DESC_EN]), nullAsNull(v[T::VTD_TITLENAME])});
    return types;
}

// Reads the slot numbers first, then loads each one; a number whose load returns nothing is left
// out of the map.
std::map<int, SlotRow> storedSlots(DbConnection &conn)
{
    QSqlQuery q(conn.db());
    if (!q.exec(QStringLiteral("select VMC_SEQDB from VELMICCONFIG order by VMC_SEQDB")))
        throwSqlError(q.lastError());
    QList<int> numbers;
    while (q.next())
        numbers << q.value(0).toInt();
    std::map<int, SlotRow> slotRows;
    SlotSettings rows(conn);
    for (int n : std::as_const(numbers))
        if (const std::optional<SlotRow> row = rows.load(n))
            slotRows[n] = *row;
    return slotRows;
}

// port and slotCount become decimal texts; countLogin is kept as its text.
Settings readSettings(const AppContext &ctx, ConfigDatabase &configDb)
{
    Settings s;
    const ProgramSettings program = ProgramSettingsFile(iniPath(ctx), ctx.connDefsPath).read();
    s.port = QString::number(program.port);
    s.slotCount = QString::number(program.slotCount);
    s.countLogin = program.countLogin;
    s.slotRows = storedSlots(configDb.connection());
    s.docTypes = storedDocTypes(configDb.connection());
    s.definitions = ConnectionDefinitions(ctx.connDefsPath).allKeys();
    return s;
}

// Every text of the document that holds a NUL, by where it is: the C layers
// below (the database client, the service reading the files) would cut it
// there.
void refuseNul(const QJsonValue &v, const QString &where, QStringList &refusals)
{
    // Builds a path for each string: top-level keys stand alone, array items add "[i]", and object
    // keys add ".key". For example, the shortName of the second slot is reported as
    // "slots[1].shortName".
    if (v.isString()) {
        if (containsNul(v.toString()))
            refusals << QStringLiteral("%1: holds a NUL character, which no setting may hold").arg(where);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            refuseNul(a.at(i), QStringLiteral("%1[%2]").arg(where).arg(i), refusals);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (containsNul(it.key()))
                refusals << QStringLiteral("%1: a name holds a NUL character").arg(where);
            refuseNul(it.value(), where.isEmpty() ? it.key() : where + u'.' + it.key(), refusals);
        }
    }
}

// A text longer than its column would be refused by the database after the
// other checks passed (and a dry run would have said nothing).
void refuseWidth(const QString &place, const QString &column, const QString &text, int width, QStringList &refusals)
{
    // The length is measured with codePointCount, not QString::size, and the count is repeated in
    // the message.
    if (codePointCount(text) > width)
        refusals << QStringLiteral("%1: %2 holds %3 characters, more than the %4 its column holds")
                        .arg(place, column)
                        .arg(codePointCount(text))
                        .arg(width);
}

bool isPassword(const QString &key) { return IniFile::namesMatch(key, u"Password"); }

// A whole number of the document: a JSON number without a fraction, or a text.
QString numberText(const QJsonValue &v)
{
    // 8080.0 gives "8080" and 1.5 gives "1.5". A text passes as is; a value that is neither a
    // number nor a text gives a null text.
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    return v.toString();
}

// A stored number as the document writes it: a JSON number when the text is
// one written plainly, else the text, so that importing it back changes
// nothing ("05" stays "05").
QJsonValue numberOrText(const QString &text)
{
    // "12" becomes the number 12. "05" reads as 5, but "5" differs from "05", so it stays a text.
    // "" fails toInt and stays "".
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && QString::number(n) == text ? QJsonValue(n) : QJsonValue(text);
}

// A type as a row of the table holds it; texts as read (a NULL stays NULL).
DocTypeDataset::Values docTypeValues(const DocType *t)
{
    // A null type gives empty values, which docTypeChanges never passes on, because it hands
    // rowChanges a null pointer for that side.
    DocTypeDataset::Values v;
    if (t) {
        v[DocTypeDataset::VTD_KEY] = t->key;
        v[DocTypeDataset::VTD_SEQ] = t->seq;
        auto text = [](const QString &x) { return x.isNull() ? QVariant() : QVariant(x); };
        v[DocTypeDataset::VTD_DESC_TH] = text(t->titleTh);
        v[DocTypeDataset::VTD_DESC_EN] = text(t->titleEn);
        v[DocTypeDataset::VTD_TITLENAME] = text(t->prefix);
    }
    return v;
}

QList<Change> docTypeChanges(const DocType *before, const DocType *after)
{
    const DocTypeDataset::Values was = docTypeValues(before), now = docTypeValues(after);
    // A null side tells rowChanges the row is added or removed rather than changed.
    return DocTypeDataset::rowChanges(before ? &was : nullptr, after ? &now : nullptr);
}

// Definitions by name as the file compares names: a look-up, not a search,
// for each of an import's thousands. The list must outlive it, unchanged.
class DefinitionIndex {
public:
    // Stores pointers into defs, which is why the list must outlive the index unchanged.
    explicit DefinitionIndex(const QList<ConnectionDefinitions::Keys> &defs)
    {
        // The first of a name, as the file's readers take it.
        for (const auto &d : defs)
            if (const QString key = IniFile::nameKey(d.name); !m_byName.contains(key))
                m_byName.insert(key, &d);
    }
    const ConnectionDefinitions::Keys *find(const QString &name) const
    {
        // A name not in the index gives a null pointer.
        return m_byName.value(IniFile::nameKey(name));
    }

private:
    QHash<QString, const ConnectionDefinitions::Keys *> m_byName;
};

// Reads the document into settings; every problem goes to refusals.
Settings parseDocument(const QJsonObject &doc, QStringList &refusals)
{
    Settings s;
    // NULs are collected over the whole document before anything else, and parsing goes on, so all
    // refusals are reported together.
    refuseNul(doc, QString(), refusals);
    const int version = doc.value(u"version").toInt(-1);
    // toInt(-1) makes a missing or non-integer version fail the range test.
    if (doc.value(u"format").toString() != kSettingsFormat || version < 1 || version > kSettingsFormatVersion) {
        refusals << QStringLiteral("document: not a %1 document of version 1 to %2").arg(kSettingsFormat).arg(kSettingsFormatVersion);
        return s;
    }
    const QJsonObject program = doc.value(u"program").toObject();
    s.port = numberText(program.value(u"port"));
    s.slotCount = numberText(program.value(u"slotCount"));
    s.countLogin = numberText(program.value(u"failedLoginLimit"));

    for (const QJsonValue &v : doc.value(u"slots").toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue number = o.value(u"slot");
        // A missing, non-numeric or fractional slot gives 0 and is refused by the test below.
        const int slot = number.toInt(0);
        if (!number.isDouble() || slot < 1) {
            refusals << QStringLiteral("slot %1: a slot number is a whole number from 1").arg(numberText(number));
            continue;
        }
        // The first listing of a slot is kept; later ones are refused.
        if (s.slotRows.count(slot)) {
            refusals << QStringLiteral("slot %1: listed twice").arg(slot);
            continue;
        }
        SlotRow c;
        for (const SlotColumn &col : kSlotColumns) {
            // A missing or non-text column becomes "" rather than a null text.
            c.*col.member = o.value(QLatin1String(col.documentKey)).toString(QStringLiteral(""));
            refuseWidth(QStringLiteral("slot %1").arg(slot), QLatin1String(col.documentKey), c.*col.member, col.width,
                        refusals);
        }
        s.slotRows[slot] = c;
    }

    QSet<int> seqs;
    QSet<QString> prefixes;
    for (const QJsonValue &v : doc.value(u"documentTypes").toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue seq = o.value(u"sequence");
        DocType t{0, seq.toInt(0), o.value(u"titleTh").toString(QStringLiteral("")), o.value(u"titleEn").toString(QStringLiteral("")),
                  o.value(u"prefix").toString(QStringLiteral(""))};
        // Refuses a non-number and a fraction: 2.5 reads as 0 through toInt, and 0 differs from
        // 2.5.
        if (!seq.isDouble() || double(t.seq) != seq.toDouble()) {
            refusals << QStringLiteral("document type %1: a sequence is a whole number").arg(numberText(seq));
            continue;
        }
        if (seqs.contains(t.seq)) {
            refusals << QStringLiteral("document type %1: %2").arg(t.seq).arg(DocTypeRules::takenText(t.seq));
            continue;
        }
        // The sequence is claimed before the prefix test, so a type refused for its prefix still
        // blocks a later type with the same sequence.
        seqs.insert(t.seq);
        if (const QString key = DocTypeRules::prefixKey(t.prefix); prefixes.contains(key)) {
            refusals << QStringLiteral("document type %1: %2").arg(t.seq).arg(DocTypeRules::prefixTakenText(t.prefix));
            continue;
        } else {
            prefixes.insert(key);
        }
        const QString place = QStringLiteral("document type %1").arg(t.seq);
        refuseWidth(place, QStringLiteral("titleTh"), t.titleTh, DocTypeTable::fieldSize(DocTypeDataset::VTD_DESC_TH), refusals);
        refuseWidth(place, QStringLiteral("titleEn"), t.titleEn, DocTypeTable::fieldSize(DocTypeDataset::VTD_DESC_EN), refusals);
        refuseWidth(place, QStringLiteral("prefix"), t.prefix, DocTypeTable::fieldSize(DocTypeDataset::VTD_TITLENAME), refusals);
        s.docTypes.append(t);
    }

    QSet<QString> listed;
    for (const QJsonValue &v : doc.value(u"definitions").toArray()) {
        const QJsonObject o = v.toObject();
        ConnectionDefinitions::Keys def{o.value(u"name").toString(), {}};
        for (const QJsonValue &pair : o.value(u"keys").toArray()) {
            const QJsonArray kv = pair.toArray();
            // A malformed pair or a repeated key stops reading that definition's keys; the
            // definition is still added with the keys read so far, and the refusal stops the
            // import.
            if (kv.size() != 2 || !kv.at(0).isString() || !kv.at(1).isString()) {
                refusals << QStringLiteral("definition %1: each key is a pair of texts [key, value]").arg(def.name);
                break;
            }
            const QString key = kv.at(0).toString();
            // The file knows a key by its name as the profile functions
            // compare it: two spellings of one key would both be "set" and
            // the last would win.
            if (std::any_of(def.keys.cbegin(), def.keys.cend(),
                            [&](const auto &k) { return IniFile::namesMatch(k.first, key); })) {
                refusals << QStringLiteral("definition %1: key \"%2\" is listed twice").arg(def.name, key);
                break;
            }
            def.keys.append({key, kv.at(1).toString()});
        }
        // Names are compared by nameKey, so two spellings of one name count as a duplicate.
        if (listed.contains(IniFile::nameKey(def.name))) {
            refusals << QStringLiteral("definition %1: listed twice").arg(def.name);
        } else {
            listed.insert(IniFile::nameKey(def.name));
            s.definitions.append(def);
        }
    }
    return s;
}

// Checks each key of the definition, filling a ConnectionDefinition with the known keys as it
// goes. Unknown keys are kept for writing but play no part in defs.refusal. The check returns at
// the first key that cannot be written.
void checkDefinition(const ConnectionDefinitions &defs, const ConnectionDefinitions::SectionIndex &sections,
                     const DefinitionIndex &stored, const ConnectionDefinitions::Keys &def, QStringList &refusals)
{
    ConnectionDefinition d;
    d.name = def.name;
    for (const auto &[key, value] : def.keys) {
        // An "=" in a key, or a line break in a key or value, would change the file's line
        // structure; a blank key has no name to write.
        if (key.contains(u'=') || key.contains(u'\n') || key.contains(u'\r') || value.contains(u'\n')
            || value.contains(u'\r') || isBlankCtl(key)) {
            refusals << QStringLiteral("definition %1: key \"%2\" cannot be written to the file").arg(def.name, key);
            return;
        }
        for (const QString &known : ConnectionDefinition::keys())
            if (IniFile::namesMatch(known, key))
                *d.field(known) = value;
    }
    const ConnectionDefinitions::Keys *existing = stored.find(def.name);
    // The stored spelling of the name is passed, so refusal can tell an update of an existing
    // definition from a new one.
    const QString why = defs.refusal(existing ? existing->name : QString(), d, sections);
    if (!why.isEmpty())
        refusals << QStringLiteral("definition %1: %2").arg(def.name, why);
}

// Refuses a document that drops or changes a standard type, that gives a non-standard type bad
// texts, or that removes a stored type still in use.
void checkDocTypes(const AppContext &ctx, const Settings &now, const Settings &wanted, QStringList &refusals)
{
    for (const StandardDocType &standard : standardDocTypes()) {
        auto it = std::find_if(wanted.docTypes.cbegin(), wanted.docTypes.cend(),
                               [&](const DocType &t) { return t.seq == standard.seq; });
        // Standard types must be present with exactly their standard texts.
        if (it == wanted.docTypes.cend() || it->titleTh != standard.titleTh || it->titleEn != standard.titleEn
            || it->prefix != standard.prefix)
            refusals << QStringLiteral("document type %1: %2").arg(standard.seq).arg(DocTypeRules::standardRowText());
    }
    for (const DocType &t : wanted.docTypes) {
        if (DocTypeRules::isStandard(t.seq))
            continue;
        if (const auto problem = DocTypeRules::textProblem(t.titleTh, t.titleEn, t.prefix))
            refusals << QStringLiteral("document type %1: %2").arg(t.seq).arg(problem->message);
    }
    // A type goes only when no document under wwwroot still carries its
    // prefix, as the window asks; a command cannot ask, so it refuses.
    QSet<int> wantedSeqs;
    for (const DocType &w : wanted.docTypes)
        wantedSeqs.insert(w.seq);
    for (const DocType &t : now.docTypes) {
        if (DocTypeRules::isStandard(t.seq))
            continue;
        if (wantedSeqs.contains(t.seq))
            continue;
        const QString place = QStringLiteral("document type %1 (prefix \"%2\"): ").arg(t.seq).arg(t.prefix);
        // A stored type with no prefix cannot be looked for under wwwroot, so its removal is
        // always refused.
        if (trimCtl(t.prefix).isEmpty()) {
            refusals << place + QStringLiteral("a type without a prefix is never deleted");
            continue;
        }
        DocumentScan scan(ctx.path(QStringLiteral("wwwroot/")), t.prefix);
        scan.run();
        // Removal is allowed only when the scan found nothing and could read every folder.
        if (scan.result() == DocumentScan::Result::Found)
            refusals << place + QStringLiteral("documents under wwwroot still carry its prefix, so it is not deleted");
        else if (!scan.unreadableFolders().isEmpty())
            refusals << place + QStringLiteral("folders that may hold its documents cannot be read: %1")
                                    .arg(scan.unreadableFolders().join(QStringLiteral(", ")));
    }
}

// Produces the file changes in writing order: the four velmic.ini keys, then each definition's
// keys. Protected definitions are skipped.
QList<Change> fileChanges(const AppContext &ctx, const Settings &now, const Settings &wanted, const GeneralNumbers &n)
{
    QList<Change> changes;
    const IniFile ini(iniPath(ctx));
    const QString place = QStringLiteral("velmic.ini [program]");
    const std::pair<const char *, QString> program[] = {
        {"Fileconfig", QDir::toNativeSeparators(ctx.connDefsPath)},
        {"port", QString::number(n.port)},
        {"DBCount", QString::number(n.slotCount)},
        {"CountLogin", QString::number(n.countLogin)},
    };
    for (const auto &[key, value] : program) {
        const QString k = QString::fromLatin1(key);
        // An absent key reads as a null text, so setting it to any non-empty value is a change.
        const QString was = ini.contains(QStringLiteral("program"), k) ? ini.value(QStringLiteral("program"), k) : QString();
        if (was != value)
            changes << Change{place, k, was, value};
    }
    const QString defsName = QFileInfo(ctx.connDefsPath).fileName();
    const DefinitionIndex stored(now.definitions);
    for (const auto &def : wanted.definitions) {
        if (ConnectionDefinitions::isProtected(def.name))
            continue;
        const auto *old = stored.find(def.name);
        // The place shows the stored spelling of the name when the definition already exists.
        const QString defPlace = QStringLiteral("%1 [%2]").arg(defsName, old ? old->name : def.name);
        auto valueIn = [](const ConnectionDefinitions::Keys *d, const QString &key) -> QString {
            if (d)
                for (const auto &[k, v] : d->keys)
                    if (IniFile::namesMatch(k, key))
                        return v;
            return {};
        };
        for (const auto &[key, value] : def.keys) {
            const QString was = valueIn(old, key);
            // A key missing from the stored definition reads as null, and Qt compares null and
            // empty as equal, so isNull catches a new key set to "".
            if (was != value || was.isNull())
                changes << Change{defPlace, key, was, value, isPassword(key)};
        }
        // Stored keys the document leaves out are removed, except passwords, so importing an
        // export made without passwords keeps the stored ones.
        if (old)
            for (const auto &[key, value] : old->keys) {
                const bool given = std::any_of(def.keys.cbegin(), def.keys.cend(),
                                               [&](const auto &kv) { return IniFile::namesMatch(kv.first, key); });
                if (!given && !isPassword(key))
                    changes << Change{defPlace, key, value, QString(), false};
            }
    }
    return changes;
}

} // namespace

// Writes slots in slot order and document types and definitions in the order read. Password keys
// are left out unless withPasswords is set. Protected definitions are exported too; importSettings
// skips them.
QJsonObject exportSettings(const AppContext &ctx, ConfigDatabase &configDb, bool withPasswords)
{
    const Settings s = readSettings(ctx, configDb);
    QJsonArray slotRows;
    for (const auto &[slot, c] : s.slotRows) {
        QJsonObject o{{QStringLiteral("slot"), slot}};
        for (const SlotColumn &col : kSlotColumns)
            o.insert(QLatin1String(col.documentKey), c.*col.member);
        slotRows.append(o);
    }
    QJsonArray types;
    for (const DocType &t : s.docTypes)
        types.append(QJsonObject{{QStringLiteral("sequence"), t.seq},
                                 {QStringLiteral("titleTh"), t.titleTh},
                                 {QStringLiteral("titleEn"), t.titleEn},
                                 {QStringLiteral("prefix"), t.prefix}});
    QJsonArray defs;
    for (const auto &d : s.definitions) {
        QJsonArray keys;
        for (const auto &[key, value] : d.keys)
            if (withPasswords || !isPassword(key))
                keys.append(QJsonArray{key, value});
        defs.append(QJsonObject{{QStringLiteral("name"), d.name}, {QStringLiteral("keys"), keys}});
    }
    return QJsonObject{
        {QStringLiteral("format"), kSettingsFormat},
        {QStringLiteral("version"), kSettingsFormatVersion},
        {QStringLiteral("program"),
         QJsonObject{{QStringLiteral("port"), s.port.toInt()},
                     {QStringLiteral("slotCount"), s.slotCount.toInt()},
                     {QStringLiteral("failedLoginLimit"), numberOrText(s.countLogin)}}},
        {QStringLiteral("slots"), slotRows},
        {QStringLiteral("documentTypes"), types},
        {QStringLiteral("definitions"), defs},
    };
}

ImportOutcome importSettings(const AppContext &ctx, ConfigDatabase &configDb, const QJsonObject &document, bool dryRun)
{
    ImportOutcome out;
    Settings wanted = parseDocument(document, out.refusals);
    // A document that does not parse stops the import before any stored state is read.
    if (!out.refusals.isEmpty())
        return out;
    const Settings now = readSettings(ctx, configDb);
    DbConnection &conn = configDb.connection();

    // velmic.ini's values, as the window checks them.
    GeneralNumbers numbers;
    try {
        // Fills numbers, which the slot checks, the slot deletions and the staged velmic.ini use
        // below.
        if (const auto f = checkProgramValues(wanted.port, wanted.slotCount, wanted.countLogin, &numbers))
            out.refusals << QStringLiteral("velmic.ini: ") + f->message;
    } catch (const Error &e) {
        out.refusals << QStringLiteral("velmic.ini: ") + e.message();
    }

    // The definitions: VLMCWEB is the tool's own and stays as it is.
    const ConnectionDefinitions defs(ctx.connDefsPath);
    const ConnectionDefinitions::SectionIndex sections = defs.sectionIndex();
    const DefinitionIndex stored(now.definitions);
    // Known names are the stored ones plus those the document brings, so a slot may name a
    // definition added by the same document.
    QSet<QString> known;
    for (const auto &d : now.definitions)
        known.insert(IniFile::nameKey(d.name));
    for (const auto &d : std::as_const(wanted.definitions)) {
        if (ConnectionDefinitions::isProtected(d.name))
            continue;
        checkDefinition(defs, sections, stored, d, out.refusals);
        known.insert(IniFile::nameKey(d.name));
    }

    // Every slot through the general tab's own checks.
    for (const auto &[slot, c] : wanted.slotRows) {
        const QString place = QStringLiteral("slot %1: ").arg(slot);
        // The guard applies only when the slot count is above 0; otherwise validateGeneralTab
        // reports the count itself.
        if (numbers.slotCount > 0 && slot > numbers.slotCount) {
            out.refusals << place + QStringLiteral("above the slot count %1").arg(numbers.slotCount);
            continue;
        }
        GeneralTabInput in;
        in.documentFolder = c.documentFolder;
        in.port = wanted.port;
        in.payrollChosen = known.contains(IniFile::nameKey(c.payrollDb));
        in.slotCount = wanted.slotCount;
        in.slotChosen = true;
        in.displayNameTh = c.displayNameTh;
        in.displayNameEn = c.displayNameEn;
        in.shortName = c.shortName;
        in.pictureFolder = c.pictureFolder;
        in.leaveLink = c.leaveLink;
        in.countLogin = wanted.countLogin;
        try {
            // A blank payroll name goes on to validateGeneralTab, which judges a missing choice.
            if (!in.payrollChosen && !isBlankCtl(c.payrollDb))
                out.refusals << place + QStringLiteral("payroll definition \"%1\" not in %2")
                                            .arg(c.payrollDb, QFileInfo(ctx.connDefsPath).fileName());
            else if (const auto f = validateGeneralTab(in))
                out.refusals << place + f->message;
        } catch (const Error &e) {
            out.refusals << place + e.message();
        }
    }
    checkDocTypes(ctx, now, wanted, out.refusals);
    // Any refusal so far stops the import before the change list is built.
    if (!out.refusals.isEmpty())
        return out;

    // What changes, in the order it is written.
    QList<Change> dbChanges;
    // Slots the document omits that lie at or below the count stay as stored.
    for (const auto &[slot, c] : wanted.slotRows) {
        auto it = now.slotRows.find(slot);
        dbChanges += slotChanges(slot, it != now.slotRows.end() ? &it->second : nullptr, &c);
    }
    // For example, with a count of 3 and stored slots 1 to 5, slots 4 and 5 become removals.
    for (const auto &[slot, c] : now.slotRows)
        if (slot > numbers.slotCount)
            dbChanges += slotChanges(slot, &c, nullptr);
    QList<DocType> removed;
    QList<std::pair<DocType, DocType>> updated; // stored, wanted
    QList<DocType> added;
    // Stored and wanted types are matched by sequence and sorted into removed, changed-text and
    // added lists. These lists drive both the Change list and the writes below.
    for (const DocType &t : now.docTypes) {
        auto it = std::find_if(wanted.docTypes.cbegin(), wanted.docTypes.cend(), [&](const DocType &w) { return w.seq == t.seq; });
        if (it == wanted.docTypes.cend())
            removed << t;
        else if (!t.sameText(*it))
            updated.append({t, *it});
    }
    for (const DocType &w : wanted.docTypes)
        if (std::none_of(now.docTypes.cbegin(), now.docTypes.cend(), [&](const DocType &t) { return t.seq == w.seq; }))
            added << w;
    QList<Change> typeChanges;
    for (const DocType &t : removed)
        typeChanges += docTypeChanges(&t, nullptr);
    for (const auto &[was, becomes] : updated)
        typeChanges += docTypeChanges(&was, &becomes);
    for (const DocType &t : added)
        typeChanges += docTypeChanges(nullptr, &t);
    // Slots first, then document types, then the files.
    out.changes = dbChanges + typeChanges + fileChanges(ctx, now, wanted, numbers);

    // The files' changes staged on the files as they are: the INI layer's own
    // refusals (a key it cannot write) show here, in a dry run too.
    QList<ConnectionDefinitions::Keys> toWrite;
    for (const auto &d : std::as_const(wanted.definitions))
        if (!ConnectionDefinitions::isProtected(d.name))
            toWrite << d;
    // Each staging step is tried on its own, so a failure in one still lets the other report its
    // refusal.
    std::optional<IniFile> defsFile, programFile;
    try {
        defsFile.emplace(ConnectionDefinitions(ctx.connDefsPath).stagedKeys(toWrite));
    } catch (const Error &e) {
        out.refusals << QStringLiteral("%1: %2").arg(QFileInfo(ctx.connDefsPath).fileName(), e.message());
    }
    try {
        programFile.emplace(ProgramSettingsFile(iniPath(ctx), ctx.connDefsPath)
                                .staged(numbers.port, numbers.slotCount, numbers.countLogin));
    } catch (const Error &e) {
        out.refusals << QStringLiteral("velmic.ini: ") + e.message();
    }
    if (!out.refusals.isEmpty()) {
        // On refusal the changes are cleared, so the caller never sees a plan that will not be
        // applied.
        out.changes.clear();
        return out;
    }
    // A dry run, or an import with nothing to change, writes nothing, not even the pending record.
    if (dryRun || out.changes.isEmpty())
        return out;

    // Applied whole or not at all: every file write is on the disk beside its
    // file, under its writers' lock, before the database commits; after the
    // commit only renames are left. A kill in between leaves the document as
    // a pending import that the next start or command finishes.
    const QString defsName = QFileInfo(ctx.connDefsPath).fileName();
    HeldChanges held; // nothing is recorded while a lock is held
    QString failure;
    {
        std::optional<IniFile::PreparedSave> defsSave, programSave;
        try {
            // Prepared before anything is written, so a failure here or in the folders or the
            // record leaves the settings as they were.
            defsSave.emplace(defsFile->prepareSave());
            programSave.emplace(programFile->prepareSave());
            // An empty folder is no setting: made first, it never needs undoing.
            for (const auto &[slot, c] : wanted.slotRows)
                forceFolder(ctx.path(QStringLiteral("wwwroot/")) + trimCtl(c.documentFolder));
            // The record holds the whole document, written after the saves are prepared and before
            // the transaction opens.
            writeWholeFile(pendingImportPath(ctx), QJsonDocument(document).toJson(QJsonDocument::Compact),
                           NewFileAccess::OwnerAndGroup);
        } catch (const Error &e) {
            throw Error(e.message() + QStringLiteral("; nothing was changed"));
        }
        QSqlDatabase db = conn.db();
        try {
            if (!db.transaction())
                throwSqlError(db.lastError());
            try {
                // Each change only over what this import computed it from:
                // another writer's change meanwhile refuses the whole import.
                SlotSettings rows(conn);
                for (const auto &[slot, c] : wanted.slotRows) {
                    auto it = now.slotRows.find(slot);
                    // The stored row, when there is one, is passed as what the save expects to
                    // find.
                    rows.save(slot, c, it != now.slotRows.end() ? std::optional(it->second) : std::nullopt);
                }
                // Deletes the stored slots above the new count, against the rows this import read.
                rows.deleteSlotsAbove(numbers.slotCount, &now.slotRows);
                DocTypeTable writer(db);
                for (const DocType &t : std::as_const(removed))
                    writer.remove(docTypeValues(&t));
                for (const auto &[was, becomes] : std::as_const(updated)) {
                    DocType after = becomes;
                    // Document types carry key 0, so the stored key is used.
                    after.key = was.key;
                    writer.update(docTypeValues(&was), docTypeValues(&after));
                }
                for (const DocType &t : std::as_const(added))
                    writer.insert(docTypeValues(&t));
                // The type changes are recorded inside the transaction, before the commit.
                recordChanges(typeChanges);
                if (!db.commit())
                    throwSqlError(db.lastError());
            } catch (...) {
                db.rollback();
                throw;
            }
        } catch (const Error &e) {
            // Nothing was applied, so the record is removed; leaving this block drops the prepared
            // saves.
            QFile::remove(pendingImportPath(ctx));
            throw Error(e.message() + QStringLiteral("; nothing was changed"));
        }
        // The database has it: from here on the import is applied, and only
        // renames are left.
        QStringList applied{QStringLiteral("the configuration database")};
        try {
            // The definitions file is renamed before velmic.ini, and the record is removed only
            // after both. A failure leaves the record for the next run and names what was applied.
            defsSave->commit();
            recordChanges(defsSave->changes());
            applied << defsName;
            programSave->commit();
            recordChanges(programSave->changes());
            applied << QStringLiteral("velmic.ini");
            QFile::remove(pendingImportPath(ctx));
        } catch (const Error &e) {
            failure = QStringLiteral("%1; applied to %2 only; the next start of the tool or any command "
                                     "finishes the rest from %3")
                          .arg(e.message(), applied.join(QStringLiteral(" and ")),
                               QDir::toNativeSeparators(pendingImportPath(ctx)));
        }
    }
    // Every lock is released: what took effect is recorded now.
    held.commit();
    // Thrown only after the changes that took effect have been recorded.
    if (!failure.isEmpty())
        throw Error(failure);
    return out;
}

QString pendingImportPath(const AppContext &ctx) { return ctx.path(QStringLiteral("data/import-pending.json")); }

bool importPending(const AppContext &ctx)
{
    const QFileInfo record(pendingImportPath(ctx));
    // isSymLink also counts a link whose target is missing, which exists alone would not.
    return record.exists() || record.isSymLink();
}

// Replays a stopped import and reports what happened. There is no result when no record exists. A
// record that cannot be read fails and stays in place. A record that is not a JSON object, or is
// refused, is moved aside. A record that applies is removed, with its changes listed. An Error
// fails and keeps the record for a later try.
PendingImport finishPendingImport(const AppContext &ctx)
{
    // Whoever finishes it, the changes are the import's.
    const RecordedAs asImport(QStringLiteral("import"));
    PendingImport result;
    if (!importPending(ctx))
        return result;
    const QString path = pendingImportPath(ctx);
    const SettingsFileState record = readOwnFile(path, kMaxDocumentSize);
    // The record may have vanished since importPending looked, and then there is nothing to
    // finish.
    if (!record.exists)
        return result;
    result.path = path;
    if (!record.error.isEmpty()) {
        result.state = PendingImport::State::Failed;
        result.lines << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), record.error);
        return result;
    }
    // Set aside, not removed: the administrator may want to see what it was.
    auto setAside = [&] {
        // Replaces any earlier ".failed" file, and result.path then names the new one.
        const QString aside = path + QStringLiteral(".failed");
        QFile::remove(aside);
        QFile::rename(path, aside);
        result.path = aside;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(record.bytes, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        result.state = PendingImport::State::Refused;
        result.lines << QStringLiteral("not a JSON object (%1)").arg(parse.errorString());
        setAside();
        return result;
    }
    try {
        ConfigDatabase configDb(ctx, QStringLiteral("pending-import"));
        configDb.openForReading();
        // Not a dry run: each change is checked against the stored state, so only what the stop
        // left undone is applied. For example, if the database committed but velmic.ini was not
        // renamed, only velmic.ini's change remains.
        const ImportOutcome outcome = importSettings(ctx, configDb, doc.object(), false);
        if (!outcome.refusals.isEmpty()) {
            result.state = PendingImport::State::Refused;
            result.lines = outcome.refusals;
            setAside();
            return result;
        }
        // Nothing left to change: it had been applied whole before the stop.
        QFile::remove(path);
        result.state = PendingImport::State::Finished;
        for (const Change &c : outcome.changes)
            result.lines << describeChange(c);
    } catch (const Error &e) {
        // The record stays in place, so the next start or command tries it again.
        result.state = PendingImport::State::Failed;
        result.lines << e.message();
    }
    return result;
}

} // namespace velmic
