/*
 * Serves the teacher's page under /teach from texts built into the server; each response passes
 * through the caller's harden before its content is set.
 */
#include "server/TeachPage.h"

#include "server/TeachAssets.h"

#include <httplib.h>

#include <string>

namespace server {

void ServeTeachPage(httplib::Server& s, void (*harden)(httplib::Response&)) {
    auto asset = [harden](const char* text, const char* type) {
        // Captures the bare pointer, so the texts must live as long as the server.
        return [harden, text, type](const httplib::Request&, httplib::Response& res) {
            harden(res);
            res.set_content(text, type);
        };
    };
    s.Get("/teach", asset(kTeachHtml, "text/html; charset=utf-8"));
    s.Get("/teach/", asset(kTeachHtml, "text/html; charset=utf-8"));
    s.Get("/teach/teach.css", asset(kTeachCss, "text/css; charset=utf-8"));
    s.Get("/teach/teach.js", asset(kTeachJs, "text/javascript; charset=utf-8"));
    s.Get("/teach/icon.svg", asset(kTeachIcon, "image/svg+xml"));
}

} // namespace server
