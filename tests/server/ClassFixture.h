#pragma once
// Classes on the test's server: teachers made so by their role, a client for
// the teacher's page that keeps its cookie and CSRF token as a browser
// page's script would, and pupils with bearer tokens.
#include "CloudFixture.h"

#include <map>

namespace server_test {

struct PageReply {
    int status = 0;
    Json body;
    std::string text;
    httplib::Headers headers;
    std::string Error() const { return body.is_object() ? body.value("error", "") : ""; }
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

// The teacher's page as a browser runs it: the cookie set at sign-in goes
// with every request, the CSRF token with every change.
class PageClient {
public:
    explicit PageClient(int port) : client_("127.0.0.1", port) {
        client_.set_connection_timeout(5);
        client_.set_read_timeout(10);
    }
    PageReply SignIn(const std::string& email, const std::string& password = "secret1") {
        PageReply r = Call("POST", "/teach/api/session", Json{{"email", email}, {"password", password}}.dump());
        std::string cookie = r.Header("Set-Cookie");
        if (r.status == 200) {
            cookie_ = cookie.substr(0, cookie.find(';'));
            csrf = r.body.value("csrf", "");
        }
        return r;
    }
    PageReply Get(const std::string& path) { return Call("GET", path, ""); }
    PageReply Change(const std::string& method, const std::string& path, const Json& body = Json::object()) {
        return Call(method, path, body.dump());
    }
    // A request with these headers added (or, with an empty value, left out).
    PageReply Call(const std::string& method, const std::string& path, const std::string& body,
                   std::map<std::string, std::string> extra = {}) {
        httplib::Headers headers;
        std::map<std::string, std::string> all{{"Cookie", cookie_}};
        if (method != "GET") all["X-CSRF-Token"] = csrf;
        for (auto& [k, v] : extra) all[k] = v;
        for (auto& [k, v] : all)
            if (!v.empty()) headers.emplace(k, v);
        httplib::Result r = method == "GET"      ? client_.Get(path.c_str(), headers)
                            : method == "DELETE" ? client_.Delete(path.c_str(), headers, body, "application/json")
                            : method == "PUT"    ? client_.Put(path.c_str(), headers, body, "application/json")
                                                 : client_.Post(path.c_str(), headers, body, "application/json");
        PageReply reply;
        if (!r) return reply;
        reply.status = r->status;
        reply.text = r->body;
        reply.headers = r->headers;
        reply.body = Json::parse(r->body, nullptr, false);
        return reply;
    }
    std::string csrf;

private:
    httplib::Client client_;
    std::string cookie_;
};

class ClassTest : public CloudTest {
protected:
    Player Teacher(Http& http, const std::string& email) {
        Player t = Register(http, email);
        EXPECT_TRUE(store->SetRole(t.userId, "teacher", true));
        return t;
    }
    // A class made on the page; its JSON (id, name, code).
    static Json MakeClass(PageClient& page, const std::string& name) {
        PageReply r = page.Change("POST", "/teach/api/classes", Json{{"name", name}});
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body;
    }
    static Json SetAssignment(PageClient& page, const std::string& classId, const std::string& title,
                              const std::string& due, const std::vector<int>& questions) {
        PageReply r = page.Change("POST", "/teach/api/classes/" + classId + "/assignments",
                                  Json{{"title", title}, {"due", due}, {"questions", questions}});
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body;
    }
    static Reply Join(Http& http, const Player& p, const std::string& code) {
        return http.Send("POST", "/v1/classes/join", Json{{"code", code}}, p.access);
    }
    void Pass(Http& http, const Player& p, std::vector<int> questions, int hints = 0) {
        Reply r = http.Send("PUT", DocumentPath(p.userId),
                            Json{{"fields", Json{{"Passed", questions}, {"Hints", std::to_string(hints)}}}}, p.access);
        ASSERT_EQ(r.status, 200) << r.body.dump();
    }
};

} // namespace server_test
