#pragma once
#include "settings/inifile.h"
#include <QString>

namespace velmic {

struct ProgramSettings {
    int port = 0;
    int slotCount = 0;
    QString countLogin = QStringLiteral("5");
    // The three keys' texts as the file holds them (empty when missing), so
    // that a save can tell whether another program changed them meanwhile.
    QString portText, slotCountText, countLoginText;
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
    // Those four keys staged on the file as read now, not saved. With shown
    // (what the window showed), only the values that differ from it are
    // staged, each only over the text shown: a save then refuses
    // (SaveConflict) rather than put back what another program wrote.
    IniFile staged(int port, int slotCount, int countLogin, const ProgramSettings *shown = nullptr) const;

    // The integer reading rule of the file: decimal with optional minus, or
    // "0x" hexadecimal; anything else gives defaultValue.
    static int readInt(const QString &text, int defaultValue);

private:
    QString m_iniPath;
    QString m_connDefsPath;
};

} // namespace velmic
