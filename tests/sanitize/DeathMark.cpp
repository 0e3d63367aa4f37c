// Linked into every program of the sanitizer build. g++ links UndefinedBehaviorSanitizer as
// its own runtime (libubsan) beside AddressSanitizer's, and it writes its reports to the
// program's stderr whatever log_path says -- where a test that starts quenloctl reads them
// itself and may never look. So, when QUENLO_SANITIZER_MARKS names a folder
// (tests/sanitize/run-suite.sh), each program sends libubsan's reports there as
// report.<pid>, and when either runtime stops the program it leaves stopped.<pid>; the
// suite that started the program then fails.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <string>
#include <unistd.h>

namespace {

void leaveMark()
{
    const char* dir = std::getenv("QUENLO_SANITIZER_MARKS");
    if (!dir || !*dir)
        return;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/stopped.%d", dir, int(getpid()));
    const int fd = open(path, O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\n';
        [[maybe_unused]] const ssize_t written = write(fd, exe, size_t(n) + 1);
    }
    close(fd);
}

const bool installed = [] {
    const char* dir = std::getenv("QUENLO_SANITIZER_MARKS");
    if (!dir || !*dir)
        return false;
    __sanitizer_set_death_callback(leaveMark);
    if (void* ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
        using SetPath = void (*)(const char*);
        using SetDeath = void (*)(void (*)());
        static const std::string prefix = std::string(dir) + "/report";
        if (auto setPath = reinterpret_cast<SetPath>(dlsym(ubsan, "__sanitizer_set_report_path")))
            setPath(prefix.c_str());
        if (auto setDeath =
                reinterpret_cast<SetDeath>(dlsym(ubsan, "__sanitizer_set_death_callback")))
            setDeath(leaveMark);
    }
    return true;
}();

} // namespace
