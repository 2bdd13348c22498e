#include "engine/PrivateFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace engine {

namespace fs = std::filesystem;

void MakePrivateFolder(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
}

void MakePrivateFile(const fs::path& file) {
    if (file.empty()) return;
    if (file.has_parent_path()) MakePrivateFolder(file.parent_path());
    // Created here with the right mode, so it is never open to others even
    // for a moment; SQLite gives its side files the database's mode.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    constexpr auto kOwner = fs::perms::owner_read | fs::perms::owner_write;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::path side = file.string() + suffix;
        if (fs::exists(side, ec)) fs::permissions(side, kOwner, fs::perm_options::replace, ec);
    }
}

} // namespace engine
