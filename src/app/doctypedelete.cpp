/*
 * Decides whether a document type may be deleted by first looking for documents that still carry
 * its prefix. mayDeleteDocType runs a DocumentScan of wwwrootDir through runLongWork, which polls
 * the scan's progress count and can cancel it. agreedToDeleteAfterScan then picks its question
 * from the scan's result and returns true only on Yes. A cancelled scan is reported once and never
 * leads to deletion.
 */
#include "app/doctypedelete.h"
#include "core/text.h"
#include <QCoreApplication>
#include <QDir>
#include <atomic>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(DocTypeDelete)
};

QString captionText() { return Text::tr("ตั้งค่าโปรแกรม"); }
QString askFoundText() { return Text::tr("พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่"); }
QString askPlainText() { return Text::tr("ต้องการลบรายการนี้"); }
QString scanningText() { return Text::tr("กำลังตรวจหาเอกสารที่ยังอ้างอิงรายการนี้..."); }
QString deleteCancelledText() { return Text::tr("ยกเลิกการตรวจหาเอกสารแล้ว ไม่ได้ลบรายการนี้"); }
QString askUnreadableText(const QString &folders)
{
    return Text::tr("อ่านโฟลเดอร์เหล่านี้ไม่ได้ อาจมีเอกสารที่ยังอ้างอิงรายการนี้:\n%1\n"
                    "ต้องการลบรายการนี้หรือไม่")
        .arg(folders);
}
QString moreFoldersText(qsizetype n) { return Text::tr("และอีก %1 โฟลเดอร์").arg(n); }
// The unreadable folders named in the question; the rest are counted.
constexpr qsizetype kFoldersNamed = 5;

} // namespace

bool agreedToDeleteAfterScan(const DocumentScan &scan, Dialogs &dialogs)
{
    QString question;
    switch (scan.result()) {
    case DocumentScan::Result::Cancelled:
        // mayDeleteDocType has already reported the cancellation, so nothing is asked here.
        return false;
    case DocumentScan::Result::Found:
        question = askFoundText();
        break;
    case DocumentScan::Result::NotFound: {
        const QStringList &unread = scan.unreadableFolders();
        // Every folder was read and nothing was found: the plain question.
        if (unread.isEmpty()) {
            question = askPlainText();
            break;
        }
        QStringList lines;
        for (qsizetype i = 0; i < unread.size() && i < kFoldersNamed; ++i)
            lines << QDir::toNativeSeparators(unread[i]);
        // With 8 unreadable folders, the first 5 paths are listed, then a line for the other 3.
        if (unread.size() > kFoldersNamed)
            lines << moreFoldersText(unread.size() - kFoldersNamed);
        question = askUnreadableText(lines.join(u'\n'));
        break;
    }
    }
    return dialogs.messageBox(question, captionText(), mb::IconWarning | mb::YesNo) == answer::Yes;
}

bool mayDeleteDocType(const QString &wwwrootDir, const QString &prefix, Dialogs &dialogs)
{
    // A prefix that is blank after trimming returns false before any scan starts.
    if (trimCtl(prefix).isEmpty())
        return false;
    DocumentScan scan(wwwrootDir, prefix);
    // A real document store holds millions of files, often cold or on a
    // network share: the walk runs off the window's thread and may be
    // cancelled.
    std::atomic<int> walked{0};
    scan.setProgress([&walked](int n) { walked.store(n, std::memory_order_relaxed); });
    dialogs.runLongWork(scanningText(), [&scan] { scan.run(); },
                        [&walked] { return walked.load(std::memory_order_relaxed); }, [&scan] { scan.cancel(); });
    // The scan's result is read only after runLongWork has returned. A cancelled scan gets an
    // information box here and keeps the type.
    if (scan.result() == DocumentScan::Result::Cancelled) {
        dialogs.messageBox(deleteCancelledText(), captionText(), mb::IconInformation | mb::Ok);
        return false;
    }
    return agreedToDeleteAfterScan(scan, dialogs);
}

} // namespace velmic
