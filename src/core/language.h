#pragma once
#include <QString>
#include <optional>

class QCoreApplication;

namespace velmic {

// The interface is written in Thai; English comes from the translation built
// into the program.
enum class Language { Thai, English };

// "th" or "en" as given to --lang; nothing for anything else.
std::optional<Language> languageNamed(const QString &name);

// What the locale asks for: English when the messages' locale (the first set
// of LC_ALL, LC_MESSAGES and LANG, as POSIX orders them) is an English one,
// Thai otherwise, the C locale included. Where none is set, the system's
// locale decides the same way.
Language languageOfLocale();

// Makes every text after this call come in the language, Qt's own included;
// false when the translation is missing from the program.
bool useLanguage(Language language);

} // namespace velmic
