#pragma once
// The teacher's page: /teach and its stylesheet and script, built into the
// server from server/teach/ (nothing is fetched from elsewhere at run time).
namespace httplib {
class Server;
struct Response;
} // namespace httplib

namespace server {

// Script, styles and requests only from this server; no inline script, no
// framing, forms post only here.
inline constexpr const char* kTeachContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

void ServeTeachPage(httplib::Server& http, void (*harden)(httplib::Response&));

} // namespace server
