// Linked into every program of the GCC sanitizer build. GCC's UBSan runtime is a library of its
// own beside the address sanitizer's, each with its own report file. When it starts, its call
// that sends its reports to UBSAN_OPTIONS's log_path is bound to the address sanitizer's function
// of the same name (the library loaded first wins), so its own reports stay on the standard
// error, where nothing judges those of a program a test starts. This hands the UBSan library its
// log_path through its own function, before main.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

bool isSeparator(char c)
{
    return c == ':' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The value of the last log_path in a sanitizer options text (name=value pairs apart by any of
// the separators above; a value may be quoted).
std::string logPath(const std::string& options)
{
    std::string path;
    std::size_t at = 0;
    while (at < options.size()) {
        if (isSeparator(options[at])) {
            ++at;
            continue;
        }
        const std::size_t equals = options.find('=', at);
        if (equals == std::string::npos)
            break;
        const std::string name = options.substr(at, equals - at);
        std::string value;
        at = equals + 1;
        if (at < options.size() && (options[at] == '\'' || options[at] == '"')) {
            const std::size_t close = options.find(options[at], at + 1);
            if (close == std::string::npos)
                break;
            value = options.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const std::size_t start = at;
            while (at < options.size() && !isSeparator(options[at]))
                ++at;
            value = options.substr(start, at - start);
        }
        if (name == "log_path")
            path = value;
    }
    return path;
}

// Where the handover fails, a report in the folder says so: the sanitizer run fails rather than
// lose UBSan's reports unseen.
void reportNoHandover(const std::string& path, const char* why)
{
    const std::string file = path + "." + std::to_string(::getpid());
    if (std::FILE* f = std::fopen(file.c_str(), "a")) {
        std::fprintf(f, "UBSan's reports cannot be sent to %s: %s\n", path.c_str(), why);
        std::fclose(f);
    }
}

__attribute__((constructor)) void sendUbsanReportsToLogPath()
{
    const char* options = std::getenv("UBSAN_OPTIONS");
    const std::string path = options ? logPath(options) : std::string();
    if (path.empty())
        return;
    using SetReportPath = void (*)(const char*);
    // The library that holds the UBSan handlers, and its own function; a runtime of one piece
    // already reads log_path itself.
    Dl_info ubsan{};
    void* handler = dlsym(RTLD_DEFAULT, "__ubsan_handle_add_overflow");
    if (!handler || !dladdr(handler, &ubsan) || !ubsan.dli_fname)
        return reportNoHandover(path, "no UBSan runtime found");
    void* library = dlopen(ubsan.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return reportNoHandover(path, ubsan.dli_fname);
    auto own = reinterpret_cast<SetReportPath>(dlsym(library, "__sanitizer_set_report_path"));
    auto shared =
        reinterpret_cast<SetReportPath>(dlsym(RTLD_DEFAULT, "__sanitizer_set_report_path"));
    if (!own)
        reportNoHandover(path, "its runtime has no report path to set");
    else if (own != shared)
        own(path.c_str());
    dlclose(library);
}

} // namespace
