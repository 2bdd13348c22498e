// A page that saves a player's progress through the game's own services and
// reads it back, for the browser tests (tests/browser/web_save.mjs). What it
// does comes from the page's address:
//   ?player=guest                    the guest of this browser (the embedded
//                                    store, kept in the browser's storage)
//   ?player=cloud&email=E&password=P  an account on the server the page came
//                                    from (the network backend, over fetch);
//                                    &register=1 makes the account first
//   &save=N                          then saves questions 1 to N as passed
//   &run=R                           names the visit in every line
// Each step is a line on the console, "save-check R: ...", the last one
// "save-check R: done" or "save-check R: failed: <why>".
#include "engine/Engine.h"
#include "engine/Task.h"
#include "services/App.h"
#include "services/Documents.h"
#include "services/browser/BrowserFiles.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// The page's query (0) or origin (1), copied into `out`; its size with the NUL.
EM_JS(int, CopyPageText, (int which, char* out, int size), {
    var text = which ? location.origin : location.search;
    if (out) stringToUTF8(text, out, size);
    return lengthBytesUTF8(text) + 1;
});

std::string PageText(int which) {
    std::string text(static_cast<size_t>(CopyPageText(which, nullptr, 0)), '\0');
    CopyPageText(which, text.data(), static_cast<int>(text.size()));
    text.pop_back();
    return text;
}

std::map<std::string, std::string> QueryOptions() {
    const std::string query = PageText(0);
    std::map<std::string, std::string> options;
    size_t at = query.empty() || query[0] != '?' ? 0 : 1;
    while (at < query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(at, end - at);
        size_t equals = pair.find('=');
        // Test values never need decoding beyond the @ of an address.
        std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        for (size_t p; (p = value.find("%40")) != std::string::npos;) value.replace(p, 3, "@");
        options[pair.substr(0, equals)] = value;
        at = end + 1;
    }
    return options;
}

std::string visit;

void Say(const std::string& line) { emscripten_console_log(("save-check " + visit + ": " + line).c_str()); }

engine::Task<services::User> SignIn(services::AuthService& auth, std::map<std::string, std::string> options) {
    if (options["player"] == "cloud") {
        if (auth.CurrentUser()) co_return *auth.CurrentUser(); // remembered from the last visit
        if (options["register"] == "1")
            co_return co_await auth.CreateUserWithEmail(options["email"], options["password"]);
        std::optional<services::User> user = co_await auth.SignInWithEmail(options["email"], options["password"]);
        co_return *user;
    }
    co_return co_await auth.SignInAnonymously();
}

engine::Task<void> Check(std::map<std::string, std::string> options) {
    try {
        services::AppOptions app;
        app.useSecretService = false;
        if (options["player"] == "cloud") {
            app.serverUrl = PageText(1);
        } else {
            app.embeddedOnly = true;
        }
        services::DependencyStatus status = co_await services::App::CheckAndFixDependencies(app);
        if (status != services::DependencyStatus::Available) throw std::runtime_error("the services are unavailable");
        services::App& services = *services::App::DefaultInstance();
        Say(std::string("backend ") + (services.UsesServer() ? "server" : "embedded"));
        bool remembered = services.Auth().CurrentUser().has_value();
        services::User user = co_await SignIn(services.Auth(), options);
        Say("player " + user.userId + (remembered ? " remembered" : " signed in"));
        std::optional<services::Document> stored = co_await services.Database().Read("user", user.userId);
        Say("read " + (stored ? services::EncodeDocument(*stored) : std::string("nothing")));
        int save = std::atoi(options["save"].c_str());
        if (save > 0) {
            engine::Value::List passed;
            for (int q = 1; q <= save; ++q) passed.emplace_back(static_cast<int64_t>(q));
            services::Document progress{{"Passed", engine::Value(std::move(passed))}, {"Hints", engine::Value("2")}};
            services::Document now = co_await services.Database().WriteMerged("user", user.userId, progress);
            Say("saved " + services::EncodeDocument(now));
        }
        // Whatever the backend, the files it wrote (the store, the session)
        // are in the browser's storage before the page says it is done.
        co_await services::browser::FilesKept();
        Say("done");
    } catch (const std::exception& e) {
        Say(std::string("failed: ") + e.what());
    }
}

engine::Engine* theEngine = nullptr;

void Frame() { theEngine->Step(1.0 / 60.0); }

} // namespace

int main() {
    theEngine = new engine::Engine();
    auto options = QueryOptions();
    visit = options["run"];
    engine::StartTask(Check(options));
    // One frame per animation frame of the page; main returns and the page
    // keeps the program running.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
