/*
 * Decides whether a document type may be deleted, judged by the documents that may still use its
 * prefix. mayDeleteDocType scans the web-root folder for that prefix through the dialogs'
 * long-work runner, which shows progress and offers a cancel. agreedToDeleteAfterScan then picks a
 * warning from the scan's result and asks a yes/no question. A blank prefix or a cancelled scan
 * refuses without asking anything.
 */
#include "configdb/doctypedelete.h"
#include "core/text.h"
#include <QDir>
#include <atomic>

namespace velmic {

namespace {

const QString kCaption = QStringLiteral("ตั้งค่าโปรแกรม");
const QString kAskFound = QStringLiteral("พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่");
const QString kAskPlain = QStringLiteral("ต้องการลบรายการนี้");
const QString kScanning = QStringLiteral("กำลังตรวจหาเอกสารที่ยังอ้างอิงรายการนี้...");
const QString kDeleteCancelled = QStringLiteral("ยกเลิกการตรวจหาเอกสารแล้ว ไม่ได้ลบรายการนี้");
const QString kAskUnreadable = QStringLiteral("อ่านโฟลเดอร์เหล่านี้ไม่ได้ อาจมีเอกสารที่ยังอ้างอิงรายการนี้:\n%1\n"
                                              "ต้องการลบรายการนี้หรือไม่");
const QString kMoreFolders = QStringLiteral("และอีก %1 โฟลเดอร์");
// The unreadable folders named in the question; the rest are counted.
constexpr qsizetype kFoldersNamed = 5;

} // namespace

// A cancelled scan refuses without a question. Otherwise the question depends on the result: one
// for documents found, a plain one when nothing was found and every folder was read, and a list of
// unreadable folders otherwise. With 8 unreadable folders, the first 5 are named and one more line
// counts the other 3.
bool agreedToDeleteAfterScan(const DocumentScan &scan, Dialogs &dialogs)
{
    QString question;
    switch (scan.result()) {
    case DocumentScan::Result::Cancelled:
        return false;
    case DocumentScan::Result::Found:
        question = kAskFound;
        break;
    case DocumentScan::Result::NotFound: {
        const QStringList &unread = scan.unreadableFolders();
        if (unread.isEmpty()) {
            question = kAskPlain;
            break;
        }
        QStringList lines;
        for (qsizetype i = 0; i < unread.size() && i < kFoldersNamed; ++i)
            lines << QDir::toNativeSeparators(unread[i]);
        if (unread.size() > kFoldersNamed)
            lines << kMoreFolders.arg(unread.size() - kFoldersNamed);
        question = kAskUnreadable.arg(lines.join(u'\n'));
        break;
    }
    }
    return dialogs.messageBox(question, kCaption, mb::IconWarning | mb::YesNo) == answer::Yes;
}

bool mayDeleteDocType(const QString &wwwrootDir, const QString &prefix, Dialogs &dialogs)
{
    // trimCtl strips control characters as well, so a prefix made only of blanks and control
    // characters is refused before any scan.
    if (trimCtl(prefix).isEmpty())
        return false;
    DocumentScan scan(wwwrootDir, prefix);
    // A real document store holds millions of files, often cold or on a
    // network share: the walk runs off the window's thread and may be
    // cancelled.
    std::atomic<int> walked{0};
    // The scan reports how many entries it has walked; the runner polls that count from another
    // thread, and relaxed order is enough for a count that is only shown.
    scan.setProgress([&walked](int n) { walked.store(n, std::memory_order_relaxed); });
    // scan and walked are captured by reference, so they must outlive every call the runner makes
    // to these lambdas.
    dialogs.runLongWork(kScanning, [&scan] { scan.run(); },
                        [&walked] { return walked.load(std::memory_order_relaxed); }, [&scan] { scan.cancel(); });
    // A cancelled scan proves nothing about references, so the row stays and the administrator is
    // told why.
    if (scan.result() == DocumentScan::Result::Cancelled) {
        dialogs.messageBox(kDeleteCancelled, kCaption, mb::IconInformation | mb::Ok);
        return false;
    }
    return agreedToDeleteAfterScan(scan, dialogs);
}

} // namespace velmic
