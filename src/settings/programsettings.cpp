#include "settings/programsettings.h"
#include "core/text.h"
#include "settings/inifile.h"

#include <QDir>
#include <tuple>

namespace velmic {

namespace {

const QString kSection = QStringLiteral("program");
const QString kFileconfig = QStringLiteral("Fileconfig");
const QString kPort = QStringLiteral("port");
const QString kDBCount = QStringLiteral("DBCount");
const QString kCountLogin = QStringLiteral("CountLogin");
const QString kDefaultCountLogin = QStringLiteral("5");

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

ProgramSettingsFile::ProgramSettingsFile(QString iniPath, QString connDefsPath)
    : m_iniPath(std::move(iniPath)), m_connDefsPath(std::move(connDefsPath))
{
}

int ProgramSettingsFile::readInt(const QString &text, int defaultValue)
{
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X')) {
        // Hexadecimal is 32-bit notation: up to eight significant digits, and
        // the top bit is the sign (0xFFFFFFFF is -1), as the Windows side reads it.
        quint64 v = 0;
        for (qsizetype i = 2; i < text.size(); ++i) {
            const int d = hexDigit(text.at(i).unicode());
            if (d < 0)
                return defaultValue;
            v = v * 16 + quint64(d);
            if (v > 0xFFFFFFFFull)
                return defaultValue;
        }
        return int(qint32(quint32(v)));
    }

    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.at(0) == u'-';
    if (negative)
        ++i;
    if (i >= text.size())
        return defaultValue;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return defaultValue;
        v = v * 10 + (c - u'0');
        if (v > 2147483648LL)
            return defaultValue;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return defaultValue;
    return int(v);
}

ProgramSettings ProgramSettingsFile::read() const
{
    const IniFile ini(m_iniPath);
    ProgramSettings s;
    s.port = readInt(ini.value(kSection, kPort), 0);
    s.slotCount = readInt(ini.value(kSection, kDBCount), 0);
    // Shown as stored, unconverted: the web service is the one that reads it.
    s.countLogin = ini.value(kSection, kCountLogin, kDefaultCountLogin);
    s.portText = ini.value(kSection, kPort);
    s.slotCountText = ini.value(kSection, kDBCount);
    s.countLoginText = ini.value(kSection, kCountLogin);
    return s;
}

int ProgramSettingsFile::readSlotCount() const
{
    const IniFile ini(m_iniPath);
    return readInt(ini.value(kSection, kDBCount), 0);
}

void ProgramSettingsFile::write(const QString &port, const QString &slotCount,
                                               const QString &countLogin)
{
    // Every text is converted before anything is staged, so that a bad value
    // cannot leave the file with some of the keys of this save and not others.
    const int portValue = strictToInt(port);
    const int slotCountValue = strictToInt(slotCount);
    const int countLoginValue = strictToInt(countLogin);
    write(portValue, slotCountValue, countLoginValue);
}

void ProgramSettingsFile::write(int portValue, int slotCountValue, int countLoginValue)
{
    staged(portValue, slotCountValue, countLoginValue).save();
}

IniFile ProgramSettingsFile::staged(int portValue, int slotCountValue, int countLoginValue,
                                    const ProgramSettings *shown) const
{
    IniFile ini(m_iniPath);
    // The service reads it; every administrator of the group may replace it.
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::WriteGroup | QFileDevice::ReadOther);
    ini.setValue(kSection, kFileconfig, QDir::toNativeSeparators(m_connDefsPath));
    const std::tuple<const QString &, int, const QString *> keys[] = {
        {kPort, portValue, shown ? &shown->portText : nullptr},
        {kDBCount, slotCountValue, shown ? &shown->slotCountText : nullptr},
        {kCountLogin, countLoginValue, shown ? &shown->countLoginText : nullptr},
    };
    for (const auto &[key, value, wasShown] : keys) {
        const QString text = QString::number(value);
        if (wasShown) {
            if (*wasShown == text)
                continue; // unchanged: what another program writes there stays
            ini.expectValue(kSection, key, *wasShown);
        }
        ini.setValue(kSection, key, text);
    }
    return ini;
}

} // namespace velmic
