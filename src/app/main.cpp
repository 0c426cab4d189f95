#include "app/settingswindow.h"
#include "app/messageboxdialogs.h"
#include "app/toolbar.h"
#include <QApplication>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(velmic::applicationIcon());
    const velmic::AppContext ctx = velmic::AppContext::forProgramDir(
        QCoreApplication::applicationDirPath(), QStringLiteral(VELMIC_CONNDEFS_PATH));
    velmic::MessageBoxDialogs dialogs(
        velmic::applicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    int rc = 0;
    {
        velmic::SettingsWindow form(ctx, dialogs);
        dialogs.setOwner(&form);
        form.show();
        rc = app.exec();
    }
    return rc;
}
