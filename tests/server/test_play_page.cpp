// The game's page at /play: each kind of file with its type and the headers
// the threaded WebAssembly build needs, on each store; every way out of the
// folder refused; a folder that is not there stops the server from starting.
#include "CloudFixture.h"

#include "server/PlayPage.h"
#include "support/Files.h"

#include <arpa/inet.h>
#include <sys/wait.h>

#include <map>

namespace server_test {
namespace {

namespace fs = std::filesystem;

// One request as the bytes say it, so no client tidies the path first.
struct RawAnswer {
    // Stays 0 when the connection fails or no whole HTTP/1.1 head arrives, so a check for a real
    // status fails instead of reading a half-parsed answer.
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// The target goes into the request line unchanged. Each line in `extraHeaders` must bring its own
// \r\n, because the blank line that ends the head follows directly. "Connection: close" lets the
// end of the answer be the end of the stream, so no Content-Length is needed.
RawAnswer RawGet(int port, const std::string& target, const std::string& extraHeaders = "") {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    RawAnswer answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return answer;
    }
    std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<size_t>(n));
    close(fd);
    size_t headEnd = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return answer;
    // "HTTP/1.1 " is nine characters, so the three digits of the status start at index 9.
    answer.status = std::stoi(all.substr(9, 3));
    size_t line = all.find("\r\n") + 2;
    // The \r\n that ends the last header is the one at `headEnd`, so after that header `line` is
    // headEnd + 2 and the loop stops.
    while (line < headEnd) {
        size_t end = all.find("\r\n", line);
        std::string header = all.substr(line, end - line);
        size_t colon = header.find(':');
        std::string name = header.substr(0, colon);
        // Header names are case-insensitive, so they are folded for lookup. The cast to unsigned
        // char is needed because tolower is undefined for negative values other than EOF.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        answer.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
        line = end + 2;
    }
    answer.body = all.substr(headEnd + 4);
    return answer;
}

class PlayPageTest : public CloudTest {
protected:
    void SetUp() override {
        page = dir.Path() / "web";
        fs::create_directories(page / "assets");
        // Keyed by the path below `page`: the same map is written to disk and later gives the body
        // expected for each target.
        files = {{"index.html", "<!doctype html><script src=\"molarion.js\"></script>"},
                 {"molarion.js", "console.log('game')"},
                 {"molarion.worker.js", "self.onmessage = null"},
                 {"style.css", "body { margin: 0 }"},
                 {"assets/icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}};
        // Larger than one piece of the answer, so it comes in several.
        std::string wasm("\0asm\1\0\0\0", 8);
        // The values run 0, 7, 14 and so on, with 36 * 7 = 252 giving 1, and repeat only every 251
        // bytes. A piece lost, doubled or shifted by a power of two therefore changes the body.
        for (int i = 0; wasm.size() < 300'000; ++i) wasm += static_cast<char>(i * 7 % 251);
        files["molarion.wasm"] = wasm;
        files["molarion.data"] = std::string(70'000, '\x5a');
        for (const auto& [name, text] : files) support::WriteAll(page / name, text);
        // What lies beside the page must never be served.
        support::WriteAll(dir.Path() / "secret.txt", "the server's own file");
        fs::create_directories(dir.Path() / "private");
        support::WriteAll(dir.Path() / "private" / "key.pem", "private key");
        // The first two links lead out of the folder and must be refused; the third points back
        // into it and must be served.
        fs::create_symlink(dir.Path() / "secret.txt", page / "link-out.txt");
        fs::create_symlink(dir.Path() / "private", page / "link-dir");
        fs::create_symlink(page / "molarion.js", page / "link-in.js");
    }
    int StartWithPage() {
        auto options = Options();
        options.playFolder = page;
        return StartServer(std::move(options));
    }
    fs::path page;
    std::map<std::string, std::string> files;
};

TEST_P(PlayPageTest, ServesEachFileWithItsTypeAndTheIsolationHeaders) {
    const int port = StartWithPage();
    struct Case {
        std::string target, file, type;
    };
    const std::vector<Case> cases = {
        {"/play/", "index.html", "text/html; charset=utf-8"},
        {"/play/index.html", "index.html", "text/html; charset=utf-8"},
        {"/play/molarion.js", "molarion.js", "text/javascript; charset=utf-8"},
        {"/play/molarion.worker.js", "molarion.worker.js", "text/javascript; charset=utf-8"},
        {"/play/molarion.wasm", "molarion.wasm", "application/wasm"},
        {"/play/molarion.data", "molarion.data", "application/octet-stream"},
        {"/play/style.css", "style.css", "text/css; charset=utf-8"},
        {"/play/assets/icon.svg", "assets/icon.svg", "image/svg+xml"},
        // A link that stays inside the folder is followed.
        {"/play/link-in.js", "molarion.js", "text/javascript; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        RawAnswer a = RawGet(port, c.target);
        ASSERT_EQ(a.status, 200);
        // operator[] gives an empty string for a header that is absent, so a missing header fails
        // the comparison.
        EXPECT_EQ(a.headers["content-type"], c.type);
        EXPECT_EQ(a.body, files[c.file]);
        // Browsers offer SharedArrayBuffer, which WebAssembly threads share their memory through,
        // only to a page isolated by this opener policy together with the embedder policy below.
        EXPECT_EQ(a.headers["cross-origin-opener-policy"], "same-origin");
        EXPECT_EQ(a.headers["cross-origin-embedder-policy"], "require-corp");
        EXPECT_EQ(a.headers["cross-origin-resource-policy"], "same-origin");
        EXPECT_EQ(a.headers["content-security-policy"], server::kPlayContentSecurityPolicy);
        EXPECT_EQ(a.headers["x-content-type-options"], "nosniff");
        // "no-cache" lets the browser keep a copy but makes it ask before each use; the ETag is
        // what makes that question cheap.
        EXPECT_EQ(a.headers["cache-control"], "no-cache");
        // Sent again only when it has changed.
        ASSERT_FALSE(a.headers["etag"].empty());
        RawAnswer again = RawGet(port, c.target, "If-None-Match: " + a.headers["etag"] + "\r\n");
        EXPECT_EQ(again.status, 304);
        EXPECT_TRUE(again.body.empty());
    }
    // The policy lets the page run its own script and WebAssembly, nothing from elsewhere.
    const std::string csp = server::kPlayContentSecurityPolicy;
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos);
    // The closing semicolon is part of the search, so another source added at the end of
    // script-src fails here.
    EXPECT_NE(csp.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos);
    EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(csp.find("*"), std::string::npos);

    // Without the slash, the relative "molarion.js" in index.html would resolve to /molarion.js;
    // from /play/ it becomes /play/molarion.js.
    RawAnswer bare = RawGet(port, "/play");
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.headers["location"], "/play/");
    // The rest of the server is as before.
    EXPECT_EQ(RawGet(port, "/v1/health").status, 200);
}

// The targets climb out with plain and percent-encoded dots, slashes and backslashes, follow the
// outward links, name folders, and hide a NUL: "index.html%00.js" read as a C string would pass
// for index.html.
TEST_P(PlayPageTest, NothingOutsideTheFolderAndNoListing) {
    const int port = StartWithPage();
    for (const std::string target :
         {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/%2E%2E%2Fsecret.txt",
          "/play/assets/../../secret.txt", "/play/assets/%2e%2e/%2e%2e/secret.txt", "/play/..%5csecret.txt",
          "/play/link-out.txt", "/play/link-dir/key.pem", "/play/./index.html", "/play//index.html", "/play/assets",
          "/play/assets/", "/play/link-dir/", "/play/missing.js", "/play/index.html%00.js", "/play/%00",
          "/play/assets/icon.svg/"}) {
        SCOPED_TRACE(target);
        RawAnswer a = RawGet(port, target);
        EXPECT_TRUE(a.status == 404 || a.status == 400) << a.status;
        EXPECT_EQ(a.body.find("the server's own file"), std::string::npos);
        EXPECT_EQ(a.body.find("private key"), std::string::npos);
        // This also covers the last target, so a refusal must not repeat the requested path in its
        // body.
        EXPECT_EQ(a.body.find("icon.svg"), std::string::npos); // no listing
    }
}

TEST_P(PlayPageTest, WithoutAFolderThereIsNoPage) {
    Http http(StartServer());
    EXPECT_EQ(http.Get("/play/").status, 404);
    EXPECT_EQ(http.Get("/play/index.html").status, 404);
}

TEST_P(PlayPageTest, AFolderThatIsNotThereStopsTheStart) {
    // A path that does not exist, a plain file, and a folder that has no index.html.
    for (const fs::path& wrong : {dir.Path() / "nowhere", dir.Path() / "secret.txt", dir.Path() / "private"}) {
        SCOPED_TRACE(wrong.string());
        auto options = Options();
        options.playFolder = wrong;
        try {
            // The store is opened in the first round and reused in the next ones. The constructor
            // itself must throw; reaching the line after it is the failure.
            server::CloudServer cloud(store ? store : (store = OpenStore()), options);
            ADD_FAILURE() << "the server started";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(wrong.string()), std::string::npos) << e.what();
        }
    }
    // The program says so and opens no store.
    const fs::path sqlite = dir.Path() / "not-made.sqlite", err = dir.Path() / "cloud.err";
    std::string command = std::string("'") + MOLARION_CLOUD_BINARY + "' --listen 127.0.0.1:0 --play '" +
                          (dir.Path() / "nowhere").string() + "' --sqlite '" + sqlite.string() + "' >/dev/null 2>'" +
                          err.string() + "'";
    // system() returns a wait status, not the exit code, so WEXITSTATUS means something only once
    // WIFEXITED holds.
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    // All of stderr is compared, so one extra line of output fails too.
    EXPECT_EQ(support::ReadAll(err), "molarion-cloud: the page folder " + (dir.Path() / "nowhere").string() +
                                         " does not exist (--play FOLDER: the folder make web writes, build/web)\n");
    // SQLite would have created the file on opening it, so its absence shows that the folder is
    // checked first.
    EXPECT_FALSE(fs::exists(sqlite));
}

INSTANTIATE_TEST_SUITE_P(Stores, PlayPageTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
} // namespace server_test
