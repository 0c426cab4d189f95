#include "core/language.h"
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace velmic {

std::optional<Language> languageNamed(const QString &name)
{
    if (name == u"th")
        return Language::Thai;
    if (name == u"en")
        return Language::English;
    return std::nullopt;
}

Language languageOfLocale()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        // "en", "en_US.UTF-8", "en_GB@euro"; "C", "C.UTF-8", "POSIX" and
        // every other language keep the Thai the tool is written in.
        return value == u"en" || value.startsWith(u"en_") || value.startsWith(u"en.") || value.startsWith(u"en@")
                   ? Language::English
                   : Language::Thai;
    }
    return QLocale::system().language() == QLocale::English ? Language::English : Language::Thai;
}

bool useLanguage(Language language)
{
    // One translator for the life of the process; a later call replaces it.
    static QTranslator *installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // The tool's texts are Thai in the code; Qt's own (a field's context
    // menu, the folder browser) are English there.
    auto *translator = new QTranslator;
    if (!translator->load(language == Language::Thai ? QStringLiteral(":/i18n/qt_th.qm")
                                                     : QStringLiteral(":/i18n/configvelmic_en.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace velmic
