#include "configdb/doctyperules.h"
#include "configdb/saveconflict.h"
#include "util/documentscan.h"
#include "core/errors.h"
#include "core/text.h"
#include <QCoreApplication>
#include <QSet>
#include <climits>

namespace velmic {

using DS = DocTypeDataset;

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(DocTypeRules)
};

} // namespace

QString DocTypeRules::captionText() { return Text::tr("ตั้งค่าโปรแกรม"); }
// The close question's caption is fixed by the product: a translation keeps it as it is.
QString DocTypeRules::closeCaptionText() { return Text::tr("ZorvexHRM Export to SAP"); }
QString DocTypeRules::standardSeqText() { return Text::tr("เป็นค่าคงที่ไม่สามารถบันทึกซ้ำได้"); }
QString DocTypeRules::needTitleThText() { return Text::tr("กรุณาระบุ หัวข้อเอกสาร TH"); }
QString DocTypeRules::needTitleEnText() { return Text::tr("กรุณาระบุ หัวข้อเอกสาร EN"); }
QString DocTypeRules::needPrefixText() { return Text::tr("กรุณาระบุ อักษรนำหน้าเอกสาร"); }
QString DocTypeRules::nulInTitleThText() { return Text::tr("หัวข้อเอกสาร TH มีอักขระ NUL ซึ่งบันทึกไม่ได้"); }
QString DocTypeRules::nulInTitleEnText() { return Text::tr("หัวข้อเอกสาร EN มีอักขระ NUL ซึ่งบันทึกไม่ได้"); }
QString DocTypeRules::prefixCharactersText()
{
    return Text::tr("อักษรนำหน้าเอกสารใช้นำหน้าชื่อไฟล์ของเอกสาร จึงต้องไม่มี / \\ .. * ? หรืออักขระควบคุม");
}
QString DocTypeRules::savedText() { return Text::tr("บันทึกสำเร็จแล้ว"); }
QString DocTypeRules::nothingToSaveText() { return Text::tr("ไม่มีการเปลี่ยนแปลงที่ต้องบันทึก"); }
QString DocTypeRules::standardRowText() { return Text::tr("เป็นค่ามาตรฐานของโปรแกรม ไม่สามารถลบข้อมูลได้"); }
QString DocTypeRules::askDeleteText() { return Text::tr("ต้องการลบรายการนี้"); }
QString DocTypeRules::askSaveText() { return Text::tr("ต้องการบันทึกข้อมูลหรือไม่"); }

QString DocTypeRules::takenText(int n)
{
    return Text::tr("ลำดับ %1 มีข้อมูลแล้ว").arg(n);
}

QString DocTypeRules::prefixTakenText(const QString &prefix)
{
    return Text::tr("อักษรนำหน้าเอกสาร \"%1\" มีข้อมูลแล้ว").arg(prefix);
}

bool DocTypeRules::samePrefix(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString DocTypeRules::prefixKey(const QString &prefix)
{
    // Qt's case-insensitive comparison folds each code unit as this does.
    return prefix.trimmed().toCaseFolded();
}

DocTypeRules::DocTypeRules(DocTypeDataset &list, Dialogs &dialogs, QObject *parent)
    : QObject(parent), m_list(list), m_dialogs(dialogs)
{
    m_list.setChecks(this);
    m_deletePause.setSingleShot(true);
    m_deletePause.setInterval(kDeletePauseMs);
    connect(&m_deletePause, &QTimer::timeout, this, [this] {
        // An administrator who went on during the pause (another row, an
        // edit, a new row) keeps the cursor where they put it.
        if (m_list.isOpen() && m_list.state() == DS::State::Browse && m_list.currentRow() == m_rowAfterDelete)
            moveToLastRowAfterDelete();
        emit deletePauseEnded();
    });
}

DocTypeRules::~DocTypeRules() { m_list.setChecks(nullptr); }

void DocTypeRules::refuse(int column, const QString &message)
{
    emit columnSelected(column, true);
    throw Error(message);
}

int DocTypeRules::currentSeq() const
{
    const QVariant v = m_list.value(DS::VTD_SEQ);
    return v.isValid() ? v.toInt() : 0;
}

bool DocTypeRules::sequenceTaken(int n) const
{
    if (!m_list.isOpen())
        return false;
    const int rows = m_list.recordCount();
    for (int i = 0; i < rows; ++i) {
        if (i == m_list.currentRow())
            continue;
        const QVariant v = m_list.value(i, DS::VTD_SEQ);
        if (v.isValid() && v.toInt() == n)
            return true;
    }
    return false;
}

bool DocTypeRules::prefixTaken(const QString &prefix) const
{
    if (!m_list.isOpen())
        return false;
    const int rows = m_list.recordCount();
    for (int i = 0; i < rows; ++i)
        if (i != m_list.currentRow() && samePrefix(m_list.value(i, DS::VTD_TITLENAME).toString(), prefix))
            return true;
    return false;
}

QList<int> DocTypeRules::takenSequences() const
{
    QList<int> seqs;
    if (!m_list.isOpen())
        return seqs;
    QSet<int> seen;
    const int rows = m_list.recordCount();
    for (int i = 0; i < rows; ++i) {
        const QVariant v = m_list.value(i, DS::VTD_SEQ);
        if (v.isValid() && !seen.contains(v.toInt())) {
            seen.insert(v.toInt());
            seqs.append(v.toInt());
        }
    }
    return seqs;
}

void DocTypeRules::suspendRules()
{
    m_changesPending = false;
    m_rulesActive = false;
}

void DocTypeRules::openList()
{
    if (!m_list.isOpen())
        m_list.open();
}

void DocTypeRules::closeList()
{
    m_list.close();
}

void DocTypeRules::reloadList()
{
    m_deletePause.stop();
    m_list.close();
    m_list.open();
    m_changesPending = false;
    walkToLastRowAtShow();
}

bool DocTypeRules::takeInOthersChanges()
{
    if (!m_list.isOpen())
        return true;
    if (m_list.state() != DocTypeDataset::State::Browse)
        return false;
    m_list.refresh();
    return true;
}

void DocTypeRules::walkToLastRowAtShow()
{
    m_list.first();
    m_list.last();
}

void DocTypeRules::moveToLastRowAfterDelete()
{
    m_list.last();
}

void DocTypeRules::sequenceChanged()
{
    const QVariant v = m_list.value(DS::VTD_SEQ);
    const int n = v.isValid() ? v.toInt() : 0;
    if (isStandard(n)) {
        m_list.cancel();
        refuse(ColSeq, standardSeqText());
    }
    if (v.isValid() && sequenceTaken(n))
        refuse(ColSeq, takenText(n));
}

void DocTypeRules::beforeEdit()
{
    const int seq = currentSeq();
    if (isStandard(seq))
        throw Abort();
    m_changesPending = true;
}

void DocTypeRules::beforeInsert()
{
    m_changesPending = true;
}

void DocTypeRules::beforePost()
{
    if (!m_rulesActive)
        return;
    // A new row is always tested, a changed row when its number changed: rows
    // that already shared a number in the database can still be corrected.
    const QVariant seq = m_list.value(DS::VTD_SEQ);
    const bool renumbered = m_list.state() == DS::State::Insert || seq != m_list.originalValue(DS::VTD_SEQ);
    if (seq.isValid() && renumbered && sequenceTaken(seq.toInt()))
        refuse(ColSeq, takenText(seq.toInt()));
    if (const auto problem = textProblem(m_list.value(DS::VTD_DESC_TH).toString(),
                                         m_list.value(DS::VTD_DESC_EN).toString(),
                                         m_list.value(DS::VTD_TITLENAME).toString()))
        refuse(problem->column, problem->message);
    // Likewise the prefix: rows that already shared one stay correctable.
    const QString prefix = m_list.value(DS::VTD_TITLENAME).toString();
    const bool prefixChanged = m_list.state() == DS::State::Insert
        || !samePrefix(prefix, m_list.originalValue(DS::VTD_TITLENAME).toString());
    if (prefixChanged && prefixTaken(prefix))
        refuse(ColTitleName, prefixTakenText(prefix));
}

std::optional<DocTypeRules::TextProblem> DocTypeRules::textProblem(const QString &titleTh, const QString &titleEn,
                                                                      const QString &prefix)
{
    if (isBlankCtl(titleTh))
        return TextProblem{ColDescTh, needTitleThText()};
    if (containsNul(titleTh))
        return TextProblem{ColDescTh, nulInTitleThText()};
    if (isBlankCtl(titleEn))
        return TextProblem{ColDescEn, needTitleEnText()};
    if (containsNul(titleEn))
        return TextProblem{ColDescEn, nulInTitleEnText()};
    if (isBlankCtl(prefix))
        return TextProblem{ColTitleName, needPrefixText()};
    if (!prefixFitsFileNames(prefix))
        return TextProblem{ColTitleName, prefixCharactersText()};
    return std::nullopt;
}

bool DocTypeRules::prefixFitsFileNames(const QString &prefix)
{
    // The service joins the prefix into a path under a document folder: a
    // separator or ".." would put the file elsewhere, "*" and "?" are
    // wildcards that no Windows file name holds and that a pattern over the
    // folder would read as any name, and a control character (NUL above all)
    // cuts the name short or breaks it.
    return !prefix.contains(u'/') && !prefix.contains(u'\\') && !prefix.contains(QLatin1String(".."))
        && !prefix.contains(u'*') && !prefix.contains(u'?') && !containsControl(prefix);
}

void DocTypeRules::beforeDelete()
{
    if (isStandard(currentSeq()))
        throw Abort();
    m_changesPending = true;
}

void DocTypeRules::addDocType()
{
    qint64 highest = 0;
    if (m_list.recordCount() > 0) {
        m_list.last();
        highest = currentSeq();
    }
    m_list.append();
    // 1 to 5 belong to the standard types; proposing one of them would only
    // earn the refusal.
    const qint64 proposed = std::max<qint64>(highest + 1, 6);
    if (proposed <= INT_MAX)
        m_list.setValue(DS::VTD_SEQ, int(proposed));
    // The button takes no focus; the administrator types the title next.
    emit columnSelected(ColDescTh, true);
    m_changesPending = true;
}

void DocTypeRules::saveDocTypes()
{
    if (m_list.state() != DS::State::Browse)
        m_list.post();
    // "Saved" would claim a write that did not happen.
    if (m_list.changeCount() == 0) {
        m_changesPending = false;
        m_dialogs.messageBox(nothingToSaveText(), captionText(), mb::IconInformation | mb::Ok);
        return;
    }
    try {
        m_list.applyUpdates();
    } catch (const SaveConflict &e) {
        // Nothing was saved; the administrator's changes stay unless they
        // choose to see what is stored now.
        if (m_dialogs.messageBox(e.message() + QStringLiteral("\n\n") + reloadAfterConflictText(), captionText(),
                                 mb::IconWarning | mb::YesNo)
            == answer::Yes)
            reloadList();
        return;
    }
    m_changesPending = false;
    m_dialogs.messageBox(savedText(), captionText(), mb::IconInformation | mb::Ok);
}

void DocTypeRules::deleteDocType(const DeleteQuestion &mayDelete)
{
    if (isStandard(currentSeq())) {
        m_dialogs.messageBox(standardRowText(), captionText(), mb::IconWarning | mb::Ok);
        return;
    }
    if (m_list.recordCount() == 0)
        return;
    if (m_list.state() == DS::State::Insert) {
        // The database never saw this row: nothing can refer to it yet.
        if (m_dialogs.messageBox(askDeleteText(), captionText(), mb::IconWarning | mb::YesNo) != answer::Yes)
            return;
        m_list.cancel();
        moveToLastRowAfterDelete();
        m_changesPending = true;
        return;
    }
    if (!mayDelete(m_list.value(DS::VTD_TITLENAME).toString()))
        return;
    m_list.remove();
    m_changesPending = true;
    m_rowAfterDelete = m_list.currentRow();
    m_deletePause.start();
}

DocTypeRules::CloseAnswer DocTypeRules::closeQuestion()
{
    if (!m_changesPending)
        return CloseAnswer::NothingPending;
    switch (m_dialogs.messageBox(askSaveText(), closeCaptionText(), mb::IconQuestion | mb::SaveDontSaveCancel)) {
    case answer::Save: return CloseAnswer::Save;
    case answer::DontSave: return CloseAnswer::DontSave;
    default: return CloseAnswer::Stay;
    }
}

void DocTypeRules::saveOnClose()
{
    if (m_list.state() != DS::State::Browse)
        m_list.post();
    m_list.applyUpdates();
}

bool DocTypeRules::closeQuery()
{
    const CloseAnswer answer = closeQuestion();
    if (answer == CloseAnswer::Save)
        saveOnClose();
    return answer != CloseAnswer::Stay;
}

} // namespace velmic
