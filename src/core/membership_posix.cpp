/*
 * Decides whether a folder is closed to this process only because its effective user lacks the
 * folder's group. If so, it builds advice naming the user, the group, the folder and a usermod
 * command that adds the user to the group.
 */
#include "core/membership.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Membership)
};

} // namespace

QString membershipAdvice(const QString &dataDir)
{
    // The path goes to stat and access in the file system's encoding.
    const QByteArray dir = QFile::encodeName(dataDir);
    struct stat st;
    // Advice is given only when stat succeeds and write-and-search access fails with EACCES. A
    // missing folder or any other errno gives nothing, and errno is read straight after access.
    if (::stat(dir.constData(), &st) != 0 || ::access(dir.constData(), W_OK | X_OK) == 0 || errno != EACCES)
        return {};
    if (::getegid() == st.st_gid)
        return {};
    // The first call only counts the groups. The list is trusted only when the second call returns
    // that same count.
    const int n = ::getgroups(0, nullptr);
    QList<gid_t> groups(n > 0 ? n : 0);
    if (n > 0 && ::getgroups(n, groups.data()) == n && groups.contains(st.st_gid))
        return {}; // a member all the same: the folder's mode is the matter
    const group *g = ::getgrgid(st.st_gid);
    const passwd *pw = ::getpwuid(::geteuid());
    // With no entry in the group or user database, the numeric gid or a placeholder user is named
    // instead.
    const QString groupName = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : Text::tr("<ชื่อผู้ใช้>");
    return Text::tr("ผู้ใช้ %1 ไม่ได้เป็นสมาชิกกลุ่ม %2 ซึ่งเป็นกลุ่มของผู้ดูแลโปรแกรมนี้ "
                    "จึงเขียนโฟลเดอร์ %3 ไม่ได้\n\n"
                    "ให้ผู้ดูแลระบบเพิ่มผู้ใช้นี้เข้ากลุ่มด้วยคำสั่ง\n"
                    "    sudo usermod -aG %2 %1\n"
                    "แล้วออกจากระบบและเข้าสู่ระบบใหม่ (กลุ่มใหม่มีผลเมื่อเข้าสู่ระบบครั้งถัดไป)")
        .arg(user, groupName, dataDir);
}

} // namespace velmic
