#include "app/runwindow.h"
#include "admin/settingsdocument.h"
#include "app/messageboxdialogs.h"
#include "app/settingswindow.h"
#include "app/terminationsignals.h"
#include "configdb/firebirdlock.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(RunWindow)
};

// An import stopped between its stores is finished before the window reads
// them, so that the administrator never edits a half-applied document.
void reportStoppedImport(const AppContext &ctx, Dialogs &dialogs, const QString &title)
{
    // Almost every start has none: no worker, no wait cursor for it.
    if (!importPending(ctx))
        return;
    PendingImport pending;
    dialogs.runLongWork(Text::tr("กำลังนำเข้าการตั้งค่าที่ค้างอยู่ให้เสร็จ..."),
                        [&] { pending = finishPendingImport(ctx); }, {}, {});
    // A box taller than the screen hides its button: the first lines, and
    // how many more.
    constexpr int kShownLines = 20;
    QString details = pending.lines.mid(0, kShownLines).join(u'\n');
    if (pending.lines.size() > kShownLines)
        details += u'\n' + Text::tr("และอีก %1 รายการ").arg(pending.lines.size() - kShownLines);
    const QString where = QDir::toNativeSeparators(pending.path);
    QString text;
    unsigned icon = mb::IconWarning;
    switch (pending.state) {
    case PendingImport::State::None:
        return;
    case PendingImport::State::Finished:
        text = Text::tr("การนำเข้าการตั้งค่าครั้งก่อนหยุดไปก่อนเสร็จ โปรแกรมนำเข้าต่อจนเสร็จแล้ว "
                        "(เปลี่ยน %1 รายการ)\n\n%2")
                   .arg(pending.lines.size())
                   .arg(details);
        icon = mb::IconInformation;
        break;
    case PendingImport::State::Refused:
        text = Text::tr("การนำเข้าการตั้งค่าครั้งก่อนหยุดไปก่อนเสร็จ และนำเข้าต่อไม่ได้ "
                        "เพราะเอกสารไม่ผ่านกฎอีกต่อไป การตั้งค่าบางส่วนอาจเป็นของเอกสารนั้น "
                        "โปรดตรวจสอบ (เก็บเอกสารไว้ที่ %1)\n\n%2")
                   .arg(where, details);
        break;
    case PendingImport::State::Failed:
        text = Text::tr("การนำเข้าการตั้งค่าครั้งก่อนหยุดไปก่อนเสร็จ และยังนำเข้าต่อไม่ได้ในตอนนี้ "
                        "การตั้งค่าบางส่วนอาจเป็นของเอกสารนั้น โปรแกรมจะลองอีกครั้งเมื่อเปิดครั้งต่อไป "
                        "(เอกสารอยู่ที่ %1)\n\n%2")
                   .arg(where, details);
        break;
    }
    dialogs.messageBox(text, title, mb::Ok | icon);
}

} // namespace

int runSettingsWindow(const AppContext &ctx, const std::function<void(SettingsWindow &)> &whenShown)
{
    const QString title = applicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    MessageBoxDialogs dialogs(title);
    int rc = 0;
    int endingSignal = 0;
    {
        // Listening before the window exists: start-up may already show a
        // message box, and a signal must be able to end that too.
        TerminationSignals termination;
        QPointer<SettingsWindow> window;
        QObject::connect(&termination, &TerminationSignals::received, qApp, [&](int signo) {
            if (endingSignal)
                return;
            endingSignal = signo;
            dialogs.dismissAll();
            if (window)
                window->closeOnSignal();
            // Leaves every event loop, an open message box's included.
            QCoreApplication::exit(128 + signo);
        });
        reportStoppedImport(ctx, dialogs, title);
        SettingsWindow w(ctx, dialogs);
        window = &w;
        if (!endingSignal) {
            w.show();
            if (whenShown)
                QTimer::singleShot(0, &w, [&] { whenShown(w); });
            rc = QApplication::exec();
        }
    }
    // The window has closed its databases, so the engine has let go of them;
    // a lock file it made meanwhile must not stay root's alone.
    mendLockFileOwnership();
    if (endingSignal)
        TerminationSignals::endBy(endingSignal);
    return rc;
}

} // namespace velmic
