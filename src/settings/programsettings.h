#pragma once
#include "settings/inifile.h"
#include <QString>

namespace velmic {

struct ProgramSettings {
    int port = 0;
    int slotCount = 0;
    QString countLogin = QStringLiteral("5");
};

// velmic.ini in the program folder, section "program".
class ProgramSettingsFile {
public:
    ProgramSettingsFile(QString iniPath, QString connDefsPath);

    ProgramSettings read() const;
    int readSlotCount() const;
    // Converts the three texts strictly, then writes Fileconfig, port, DBCount
    // and CountLogin in one atomic replacement; a conversion or write error
    // raises Error and leaves the file as it was.
    void write(const QString &port, const QString &slotCount, const QString &countLogin);
    // The same with the numbers already parsed.
    void write(int port, int slotCount, int countLogin);
    // Those four keys staged on the file as read now, not saved.
    IniFile staged(int port, int slotCount, int countLogin) const;

    // The integer reading rule of the file: decimal with optional minus, or
    // "0x" hexadecimal; anything else gives defaultValue.
    static int readInt(const QString &text, int defaultValue);

private:
    QString m_iniPath;
    QString m_connDefsPath;
};

} // namespace velmic
