#pragma once
// The game for the browser, served at /play from a folder of built files
// (the web build's build/web/, or where a package installs it). Only files
// inside that folder are served: no path out of it, through ".." or a
// symbolic link, and no listing of a folder. Every answer carries what the
// threaded WebAssembly build needs to run (cross-origin isolation) and a
// policy that lets the page run its own script and WebAssembly only.
#include <filesystem>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace server {

// Script, WebAssembly, workers, data and requests from this server only.
inline constexpr const char* kPlayContentSecurityPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; connect-src 'self'; "
    "img-src 'self'; style-src 'self'; font-src 'self'; media-src 'self'; frame-ancestors 'none'; "
    "base-uri 'none'; form-action 'none'";

// Throws std::runtime_error naming the folder when it is missing, is not a
// folder or has no index.html.
void CheckPlayFolder(const std::filesystem::path& folder);

// The content type a file of the page is served with, by its name's ending.
std::string PlayContentType(std::string_view fileName);

void ServePlayPage(httplib::Server& http, const std::filesystem::path& folder);

} // namespace server
