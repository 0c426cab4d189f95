#include "util/documentscan.h"
#include "core/text.h"
#include "util/folderreader.h"

#include <cstring>

namespace velmic {

namespace {

const QString kCaption = QStringLiteral("ตั้งค่าโปรแกรม");
const QString kAskFound = QStringLiteral("พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่");
const QString kAskPlain = QStringLiteral("ต้องการลบรายการนี้");

// The walk goes exactly this deep: documents lie directly in the third level.
constexpr int kDocumentLevel = 3;

#ifdef Q_OS_WIN

QString withSeparator(const QString &folder)
{
    return folder.endsWith(u'\\') || folder.endsWith(u'/') ? folder : folder + u'\\';
}

bool containsPrefix(const QString &folder, int level, const QString &upperPrefix)
{
    if (level == kDocumentLevel) {
        QStringList pdfs;
        listPdfFiles(folder, pdfs);
        for (const QString &name : pdfs)
            if (upperAZ(name).contains(upperPrefix))
                return true;
        return false;
    }
    FolderReader dir(folder + u'*');
    while (dir.next())
        if (dir.isFolder() && containsPrefix(folder + dir.name() + u'\\', level + 1, upperPrefix))
            return true;
    return false;
}

bool documentsUsePrefix(const QString &wwwrootDir, const QString &upperPrefix)
{
    return containsPrefix(withSeparator(wwwrootDir), 0, upperPrefix);
}

#else // POSIX

bool hasPdfEnding(const char *name)
{
    const size_t n = std::strlen(name);
    if (n < 4)
        return false;
    const char *t = name + n - 4;
    return t[0] == '.' && (t[1] | 0x20) == 'p' && (t[2] | 0x20) == 'd' && (t[3] | 0x20) == 'f';
}

bool isPdf(const FolderReader &dir)
{
    return hasPdfEnding(dir.rawName()) && dir.isPlainFile();
}

bool containsPrefix(FolderReader &dir, int level, const QString &upperPrefix)
{
    if (level == kDocumentLevel) {
        while (dir.next())
            if (isPdf(dir) && upperAZ(dir.name()).contains(upperPrefix))
                return true;
        return false;
    }
    while (dir.next()) {
        if (!dir.mayBeFolder())
            continue;
        FolderReader sub(dir, dir.rawName());
        if (containsPrefix(sub, level + 1, upperPrefix))
            return true;
    }
    return false;
}

bool documentsUsePrefix(const QString &wwwrootDir, const QString &upperPrefix)
{
    FolderReader root(wwwrootDir);
    return containsPrefix(root, 0, upperPrefix);
}

#endif

} // namespace

void listPdfFiles(const QString &folder, QStringList &names)
{
#ifdef Q_OS_WIN
    FolderReader dir(withSeparator(folder) + QStringLiteral("*****.pdf"));
    while (dir.next())
        if (dir.isPlainFile())
            names.append(dir.name());
#else
    FolderReader dir(folder);
    while (dir.next())
        if (isPdf(dir))
            names.append(dir.name());
#endif
}

bool confirmDocTypeDelete(const QString &wwwrootDir, const QString &prefix, Dialogs &dialogs)
{
    if (trimCtl(prefix).isEmpty())
        return true;
    // The prefix takes part untrimmed: a leading space must be in the name too.
    const bool found = documentsUsePrefix(wwwrootDir, upperAZ(prefix));
    const int reply = dialogs.messageBox(found ? kAskFound : kAskPlain, kCaption,
                                         mb::IconWarning | mb::YesNo);
    return reply != answer::Yes;
}

} // namespace velmic
