/*
 * Serves the browser build over HTTP: ServePlayPage checks the folder once at start, then
 * registers a redirect and one route that covers the files. A request's path goes through Resolve,
 * which yields a real file inside the folder or an empty path, and then to SendFile, which answers
 * 304 or streams the content. NotFound, the redirect and SendFile each call Isolate, so their
 * answers carry the same headers. The folder has to be made canonical before Resolve sees it.
 */
#include "server/PlayPage.h"

#include <httplib.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

namespace {

void Isolate(httplib::Response& res) {
    // SharedArrayBuffer, which the game's threads share their memory
    // through, exists only in a cross-origin isolated page.
    res.set_header("Cross-Origin-Opener-Policy", "same-origin");
    // Worker scripts need this header on their own response too, not just the page, which is why
    // files of every kind pass through Isolate.
    res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
    res.set_header("Cross-Origin-Resource-Policy", "same-origin");
    res.set_header("Content-Security-Policy", kPlayContentSecurityPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
}

void NotFound(httplib::Response& res) {
    Isolate(res);
    res.status = 404;
    res.set_content("Not found\n", "text/plain; charset=utf-8");
}

// The file under `root` (canonical) that `relative` names, or empty when it
// names none: a part that is "." or "..", a NUL or a backslash, a folder, or
// a path that leaves the folder once its links are followed.
fs::path Resolve(const fs::path& root, const std::string& relative) {
    if (relative.empty() || relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos)
        return {};
    size_t start = 0;
    // The bound is <= so that a trailing slash counts: in "a/" the second part starts at 2, the
    // size, and is empty, so the path is refused.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string_view part(relative.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return {};
        start = end + 1;
    }
    std::error_code ec;
    fs::path file = fs::canonical(root / relative, ec);
    if (ec) return {};
    // Compared part by part, not as text: with root /srv/web, the file /srv/web2/x differs at
    // web2, though its text begins alike. Reaching file.end() means the file is the root itself.
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (r != root.end() || f == file.end()) return {};
    if (!fs::is_regular_file(file, ec)) return {};
    return file;
}

void SendFile(const fs::path& file, const httplib::Request& req, httplib::Response& res) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto written = fs::last_write_time(file, ec);
    // Shared, because the content provider below is stored as a copyable function and reads the
    // stream after this call has returned.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (ec || !*in) return NotFound(res);
    // set_header adds a second header rather than replacing one, so this comes after the NotFound
    // exit, which sets its own.
    Isolate(res);
    // The page is revalidated on every load, so a school's upgrade reaches
    // the pupils at once, and sent again only when it has changed.
    const std::string etag =
        "\"" + std::to_string(size) + "-" + std::to_string(written.time_since_epoch().count()) + "\"";
    res.set_header("Cache-Control", "no-cache");
    res.set_header("ETag", etag);
    if (req.get_header_value("If-None-Match") == etag) {
        res.status = 304;
        return;
    }
    res.status = 200;
    res.set_content_provider(static_cast<size_t>(size), PlayContentType(file.filename().string()),
                             [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // One call sends at most 65536 bytes: a file of 150000 goes out
                                 // as 65536, 65536 and 18928, so it isn't held whole in memory.
                                 std::array<char, 64 * 1024> buffer;
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 in->read(buffer.data(), static_cast<std::streamsize>(std::min(length, buffer.size())));
                                 std::streamsize got = in->gcount();
                                 if (got <= 0) return false;
                                 return sink.write(buffer.data(), static_cast<size_t>(got));
                             });
}

} // namespace

void CheckPlayFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec))
        throw std::runtime_error("the page folder " + folder.string() +
                                 " does not exist (--play FOLDER: the "
                                 "folder make web writes, build/web)");
    if (!fs::is_directory(folder, ec))
        throw std::runtime_error("the page folder " + folder.string() + " is not a folder");
    if (!fs::is_regular_file(folder / "index.html", ec))
        throw std::runtime_error("the page folder " + folder.string() + " has no index.html");
}

std::string PlayContentType(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // The dot is part of the ending, so "data.json" doesn't match ".js". Case counts, and a name
    // that is only an ending, such as ".js", falls through to the default.
    for (const auto& [ending, type] : types)
        if (name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending) return std::string(type);
    return "application/octet-stream";
}

void ServePlayPage(httplib::Server& s, const fs::path& folder) {
    CheckPlayFolder(folder);
    const fs::path root = fs::canonical(folder);
    // Without the final slash the page's relative links would resolve against / instead of /play/.
    s.Get("/play", [](const httplib::Request&, httplib::Response& res) {
        Isolate(res);
        res.set_redirect("/play/", 301);
    });
    s.Get(R"(/play/(.*))", [root](const httplib::Request& req, httplib::Response& res) {
        std::string relative = req.matches[1];
        if (relative.empty()) relative = "index.html";
        fs::path file = Resolve(root, relative);
        if (file.empty()) return NotFound(res);
        SendFile(file, req, res);
    });
}

} // namespace server
