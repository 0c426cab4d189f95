// The Firebird 3.0 engine looks for ICU at its first attach by trying to
// load "libicuuc.so.<version>" for every version from 4.0 to 7.9 in three
// spellings (Jrd::UnicodeUtil::getConversionICU), each name twice, until one
// loads: on Debian 12 that is 78 versions and 466 failed dlopen() calls,
// each mapping the loader's cache and searching four folders, 40-60 ms of
// every start and command. The engine has no setting that names the
// version.
//
// This dlopen(), defined in the executable, is found before the C
// library's. A bare ICU library name that no folder the loader searches
// holds is answered "not found" at once; everything else, every ICU name
// that exists included, goes on to the C library's dlopen() untouched. The
// engine therefore ends on exactly the ICU it would have found: the
// collation versions stored in the databases keep matching.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

using DlopenFunction = void *(*)(const char *, int);
DlopenFunction g_realDlopen = nullptr;

// The ICU library names that exist, each ended by a NUL. Plain memory: this
// runs inside the loader's callers, before or without any of Qt.
char g_names[8192];
size_t g_namesLength = 0;
bool g_complete = false; // otherwise every name is left to the loader
pthread_once_t g_scanned = PTHREAD_ONCE_INIT;

bool isIcuName(const char *name)
{
    return !std::strncmp(name, "libicuuc.so.", 12) || !std::strncmp(name, "libicui18n.so.", 14);
}

bool remember(const char *name)
{
    const size_t n = std::strlen(name) + 1;
    if (g_namesLength + n > sizeof g_names)
        return false;
    std::memcpy(g_names + g_namesLength, name, n);
    g_namesLength += n;
    return true;
}

bool scanFolder(const char *folder)
{
    DIR *d = ::opendir(folder);
    if (!d)
        return true; // no such folder: nothing in it
    bool ok = true;
    while (const dirent *e = ::readdir(d))
        if (isIcuName(e->d_name))
            ok = remember(e->d_name) && ok;
    ::closedir(d);
    return ok;
}

// The names the loader's cache knows (its string table holds them whole).
bool scanLoaderCache()
{
    const int fd = ::open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool ok = false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        void *m = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            ok = true;
            const char *p = static_cast<const char *>(m), *end = p + st.st_size;
            while (p < end) {
                const size_t n = ::strnlen(p, size_t(end - p));
                if (n && p + n < end && isIcuName(p))
                    ok = remember(p) && ok;
                p += n + 1;
            }
            ::munmap(m, size_t(st.st_size));
        }
    }
    ::close(fd);
    return ok;
}

// Where the loader looks for a bare name: LD_LIBRARY_PATH, its cache and
// the default folders (the executable has no RUNPATH).
void scan()
{
    bool ok = true;
    if (const char *paths = std::getenv("LD_LIBRARY_PATH"); paths && *paths) {
        char *copy = ::strdup(paths);
        if (!copy)
            return;
        char *rest = nullptr;
        for (char *t = ::strtok_r(copy, ":", &rest); t; t = ::strtok_r(nullptr, ":", &rest))
            ok = scanFolder(t) && ok;
        std::free(copy);
    }
    for (const char *folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib",
                               "/usr/lib"})
        ok = scanFolder(folder) && ok;
    ok = scanLoaderCache() && ok;
    g_complete = ok;
}

bool mayExist(const char *name)
{
    ::pthread_once(&g_scanned, scan);
    if (!g_complete)
        return true;
    for (const char *s = g_names; s < g_names + g_namesLength; s += std::strlen(s) + 1)
        if (!std::strcmp(s, name))
            return true;
    return false;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void *dlopen(const char *file, int mode)
{
    // May be called before any constructor of ours has run.
    DlopenFunction real = __atomic_load_n(&g_realDlopen, __ATOMIC_ACQUIRE);
    if (!real) {
        real = reinterpret_cast<DlopenFunction>(::dlsym(RTLD_NEXT, "dlopen"));
        __atomic_store_n(&g_realDlopen, real, __ATOMIC_RELEASE);
    }
    if (file && !std::strchr(file, '/') && isIcuName(file) && !mayExist(file))
        return nullptr;
    // A tail call (this file is always built optimised for it): the C
    // library still sees the original caller, whose RUNPATH and namespace it
    // searches.
    return real(file, mode);
}
