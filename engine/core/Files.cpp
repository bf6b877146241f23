/*
 * Reads whole regular files into a string under a byte cap and vets content names by their text
 * alone. ReadCapped opens the path first and then inspects the descriptor, so type, size and bytes
 * come from the same file. A failure leaves the output empty and puts the path and reason in the
 * error.
 */
#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tg::files {

namespace {
// Exact multiples print as megabytes, so 67108864 gives "64 MB"; 1572864 prints in bytes, since
// the shift would round it down to 1.
std::string Megabytes(std::uintmax_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}
} // namespace

bool ReadCapped(const std::string& path, std::uintmax_t maxBytes, std::string& out, std::string& error) {
    out.clear();
    // Non-blocking, so a named pipe cannot hold the open; regular files ignore the flag.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + (errno == ENOENT ? ": file not found" : ": file cannot be read (" + std::string(std::strerror(errno)) + ")");
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        error = path + (folder ? ": is a folder, not a file" : ": is not a regular file");
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        error = path + ": file is larger than " + Megabytes(maxBytes);
        return false;
    }
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data arrived, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            error = path + ": file cannot be read (" + std::string(std::strerror(errno)) + ")";
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > maxBytes) {  // grew while being read
            ::close(fd);
            error = path + ": file is larger than " + Megabytes(maxBytes);
            out.clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool SafeContentName(const std::string& name) {
    // Two dots are refused anywhere in the name, so "a..b.png" fails just as "../b.png" does.
    return !name.empty() && name.find("..") == std::string::npos && name[0] != '/' && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace tg::files
