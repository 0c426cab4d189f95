// How the window meets the administrator: captions inside their places, tool
// bars, the real message boxes and folder browser, screen readers' names, the
// order of the document folders.
#include "app/definitionsdialog.h"
#include "app/doctypetab.h"
#include "app/fields.h"
#include "app/messageboxdialogs.h"
#include "app/generaltab.h"
#include "app/settingswindow.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include "core/errors.h"
#include "core/language.h"
#include <QScopeGuard>
#include <atomic>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using velmic::SettingsWindow;

namespace {

// Runs once the next modal dialog is up: hands it to check, then closes it.
void whenModalOpens(const std::function<void(QWidget *)> &check)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            check(w);
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        }
    });
    timer->start();
}

// Columns of img (in x) holding a pixel that differs from the corner's.
std::pair<int, int> inkColumns(const QImage &img)
{
    const QRgb bg = img.pixel(2, img.height() / 2);
    int left = img.width(), right = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 2; y < img.height() - 2; ++y)
            if (img.pixel(x, y) != bg) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// What a person reads on root and its children, and what a screen reader
// names them, each with where it stands; data (list entries, cells) aside.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    auto add = [&texts](const QObject *o, const char *what, const QString &text) {
        if (!text.isEmpty())
            texts << QStringLiteral("%1 %2: %3").arg(o->objectName(), QLatin1String(what), text);
    };
    add(root, "title", root->windowTitle());
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets << root;
    for (QWidget *c : widgets) {
        add(c, "name", c->accessibleName());
        add(c, "tip", c->toolTip());
        if (auto *l = qobject_cast<QLabel *>(c))
            add(c, "label", l->text());
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            add(c, "button", b->text());
        if (auto *e = qobject_cast<QLineEdit *>(c))
            add(c, "placeholder", e->placeholderText());
        if (auto *t = qobject_cast<QTabWidget *>(c))
            for (int i = 0; i < t->count(); ++i)
                add(c, "tab", t->tabText(i));
        if (auto *h = qobject_cast<QHeaderView *>(c); h && h->model() && h->orientation() == Qt::Horizontal)
            for (int i = 0; i < h->count(); ++i)
                add(c, "column", h->model()->headerData(i, Qt::Horizontal).toString());
    }
    return texts;
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    // Every caption of both tabs fits its place, in the font the window asks
    // for, whatever the machine put in for it, in either language.
    void captionsFitTheirPlaces_data()
    {
        QTest::addColumn<velmic::Language>("language");
        QTest::newRow("Thai") << velmic::Language::Thai;
        QTest::newRow("English") << velmic::Language::English;
    }
    void captionsFitTheirPlaces()
    {
        QFETCH(velmic::Language, language);
        QVERIFY(velmic::useLanguage(language));
        const auto backToThai = qScopeGuard([] { velmic::useLanguage(velmic::Language::Thai); });
        TempProgramDir p;
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList clipped;
        for (QLabel *l : w.findChildren<QLabel *>()) {
            if (l->text().trimmed().isEmpty() || !l->isVisibleTo(&w))
                continue;
            const QFontMetrics fm(l->font());
            const QRect ink = fm.tightBoundingRect(l->text());
            if (fm.horizontalAdvance(l->text()) > l->contentsRect().width() || ink.height() > l->contentsRect().height())
                clipped << QStringLiteral("%1 (%2 px in %3 x %4)")
                               .arg(l->text())
                               .arg(fm.horizontalAdvance(l->text()))
                               .arg(l->contentsRect().width())
                               .arg(l->contentsRect().height());
        }
        for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
            if (b->text().isEmpty() || !b->isVisibleTo(&w) || qobject_cast<QTabBar *>(b->parentWidget()))
                continue;
            // The content itself (the styles' size hints add generous margins).
            int needed = b->fontMetrics().horizontalAdvance(b->text()) + 4;
            if (auto *tb = qobject_cast<QToolButton *>(b))
                needed += tb->iconSize().width() + 4;
            if (needed > b->width())
                clipped << QStringLiteral("%1 (needs %2 px, has %3)").arg(b->text()).arg(needed).arg(b->width());
        }
        QHeaderView *header = w.docTypeTab->docTypeGrid->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            const QString t = header->model()->headerData(c, Qt::Horizontal).toString();
            const int needed = header->fontMetrics().horizontalAdvance(t) + 8;
            if (needed > header->sectionSize(c))
                clipped << QStringLiteral("%1 (needs %2 px, has %3)").arg(t).arg(needed).arg(header->sectionSize(c));
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // In English the administrator meets no Thai: the window, its tabs,
    // fields, buttons and grid headers, the list of payroll definitions and
    // its form, as shown and as a screen reader names them (data, such as the
    // standard document types' titles, stays as it is stored).
    void englishShowsNoThai()
    {
        QVERIFY(velmic::useLanguage(velmic::Language::English));
        const auto backToThai = qScopeGuard([] { velmic::useLanguage(velmic::Language::Thai); });
        TempProgramDir p;
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.tabs->tabText(0), QStringLiteral("General"));
        w.generalTab->payrollDbsButton->click();
        auto *list = w.findChild<velmic::DefinitionsDialog *>();
        QVERIFY(list);
        list->addButton->click();
        QVERIFY(list->openForm());

        static const QRegularExpression thai(QStringLiteral("[\\x{0E00}-\\x{0E7F}]"));
        QStringList texts = shownTexts(&w) + shownTexts(list) + shownTexts(list->openForm());
        QVERIFY2(texts.filter(thai).isEmpty(), qPrintable(texts.filter(thai).join(QStringLiteral("\n"))));
        list->reject();
    }

    // The tool-bar buttons show picture and caption centred together, on a
    // panel the platform's style draws.
    void toolBarButtonsCentreTheirContent()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.generalTab->generalToolBar->frameShape(), QFrame::StyledPanel);
        QCOMPARE(w.docTypeTab->docTypeToolBar->frameShape(), QFrame::StyledPanel);
        w.tabs->setCurrentIndex(1);
        for (QToolButton *b : {w.generalTab->saveGeneralButton, w.docTypeTab->saveDocTypesButton, w.docTypeTab->addDocTypeButton,
                               w.docTypeTab->deleteDocTypeButton}) {
            const auto [left, right] = inkColumns(b->grab().toImage());
            QVERIFY2(right > left, qPrintable(b->text()));
            const int leftMargin = left;
            const int rightMargin = b->width() - 1 - right;
            QVERIFY2(std::abs(leftMargin - rightMargin) <= 3,
                     qPrintable(QStringLiteral("%1: %2 px left, %3 px right").arg(b->text()).arg(leftMargin).arg(rightMargin)));
        }
    }

    // The real dialogs: the folder browser has no title, and a start-up
    // error report is owned by the window.
    void folderBrowserHasNoTitle()
    {
        QWidget owner;
        velmic::MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        QString title = QStringLiteral("not seen");
        QWidget *parent = nullptr;
        whenModalOpens([&](QWidget *d) {
            QVERIFY(qobject_cast<QFileDialog *>(d));
            title = d->windowTitle();
            parent = d->parentWidget();
        });
        QCOMPARE(dialogs.chooseFolder(QDir::tempPath(), &owner), QString());
        QCOMPARE(title, QString());
        QCOMPARE(parent, &owner);
    }

    // In Thai, Qt's own texts are Thai too: a field's context menu, and the
    // folder browser's buttons, labels, tips and columns (folder names and
    // key names such as Ctrl+C aside).
    void thaiShowsNoEnglish()
    {
        QVERIFY(velmic::useLanguage(velmic::Language::Thai));
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        QStringList found;
        auto note = [&](const QString &what, const QString &text) {
            if (text.contains(latin))
                found << QStringLiteral("%1: %2").arg(what, text);
        };
        QLineEdit field(QStringLiteral("abc"));
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        for (QAction *a : menu->actions())
            note(QStringLiteral("menu"), a->text().section(u'\t', 0, 0));

        QWidget owner;
        velmic::MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        bool seen = false;
        whenModalOpens([&](QWidget *d) {
            seen = true;
            for (const QString &text : shownTexts(d))
                note(QStringLiteral("folder browser"), text.section(QStringLiteral(": "), 1));
        });
        dialogs.chooseFolder(QDir::tempPath(), &owner);
        QVERIFY(seen);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
    }

    void startUpErrorsAreOwnedByTheWindow()
    {
        TempProgramDir p;
        // A creation script the database refuses: start-up reports it.
        TempProgramDir::writeFile(p.programDir() + QStringLiteral("script/VLMCTYPEDOC.sql"), "create tabel nonsense");
        velmic::MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        QWidget *parent = nullptr;
        QString text;
        whenModalOpens([&](QWidget *d) {
            parent = d->parentWidget();
            if (auto *box = qobject_cast<QMessageBox *>(d))
                text = box->text();
        });
        SettingsWindow w(p.context(), dialogs);
        QVERIFY(!text.isEmpty());
        QCOMPARE(parent, &w);
    }

    // Long work: the wait cursor at once, after half a second a progress
    // window that counts and can cancel; the window never freezes.
    void longWorkShowsProgressAndCancels()
    {
        QWidget owner;
        owner.show();
        velmic::MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        std::atomic<bool> stop{false};
        std::atomic<int> count{0};
        bool cursorWaited = false;
        QString label;
        QTimer cursorCheck;
        QObject::connect(&cursorCheck, &QTimer::timeout, [&] {
            if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
                cursorWaited = true;
        });
        cursorCheck.start(20);
        whenModalOpens([&](QWidget *d) {
            auto *progress = qobject_cast<QProgressDialog *>(d);
            QVERIFY(progress);
            QCOMPARE(progress->parentWidget(), &owner);
            QTRY_VERIFY(progress->labelText().contains(QStringLiteral("ตรวจแล้ว 7")));
            label = progress->labelText();
            progress->findChild<QPushButton *>()->click();
        });
        dialogs.runLongWork(QStringLiteral("working"), [&] {
            count = 7;
            while (!stop)
                QThread::msleep(5);
        }, [&] { return count.load(); }, [&] { stop = true; }, &owner);
        QVERIFY(stop);
        QVERIFY(cursorWaited);
        QVERIFY(label.startsWith(QStringLiteral("working")));
        QVERIFY(!QApplication::overrideCursor());

        // Quick work shows no window, and an exception of the work reaches
        // the caller.
        QVERIFY_THROWS_EXCEPTION(velmic::Error, dialogs.runLongWork(QStringLiteral("quick"), [] {
            throw velmic::Error(QStringLiteral("failed"));
        }, {}, [] {}));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A screen reader hears each list by its label's caption and its text as
    // the value.
    void listsCarryTheirCaptionsForScreenReaders()
    {
        TempProgramDir p;
        TempProgramDir::writeFile(p.connDefsPath(), "[DEMOPAY]\r\nDriverID=FB\r\nDatabase=/nowhere.fdb\r\n");
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        w.show();
        w.generalTab->payrollDbList->selectExact(QStringLiteral("DEMOPAY"));
        const std::pair<velmic::ListBox *, QLabel *> lists[] = {
            {w.generalTab->payrollDbList, w.generalTab->payrollDbLabel}, {w.generalTab->documentFolderList, w.generalTab->documentFolderLabel}, {w.generalTab->slotList, w.generalTab->slotLabel}};
        for (const auto &[list, label] : lists) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(list);
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::ComboBox);
            QCOMPARE(a->text(QAccessible::Name), label->text());
            QCOMPARE(a->text(QAccessible::Value), list->currentText());
            QCOMPARE(a->childCount(), 2);
            QCOMPARE(a->child(0)->object(), static_cast<QObject *>(list->lineEdit()));
            QCOMPARE(a->indexOfChild(a->child(1)), 1);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(w.generalTab->payrollDbList)->text(QAccessible::Value), QStringLiteral("DEMOPAY"));
    }

    // The document folders come sorted as the service's file systems list
    // them: case ignored.
    void documentFoldersSortedIgnoringCase()
    {
        TempProgramDir p;
        for (const char *d : {"beta", "Alpha", "gamma", "ALPHA2", "Delta", "alpha1"})
            QVERIFY(QDir().mkpath(p.programDir() + QStringLiteral("wwwroot/") + QLatin1String(d)));
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        QStringList shown;
        for (int i = 0; i < w.generalTab->documentFolderList->count(); ++i)
            shown << w.generalTab->documentFolderList->itemText(i);
        QCOMPARE(shown, (QStringList{"Alpha", "alpha1", "ALPHA2", "beta", "Delta", "gamma"}));
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
