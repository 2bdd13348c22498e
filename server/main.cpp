// molarion-cloud: the server that keeps each player's progress for every
// device they play on. Settings are options; see --help (Program below).
#include "engine/CommandLine.h"
#include "server/PlayPage.h"
#include "server/Server.h"
#include "services/Errors.h"
#include "services/Passwords.h"

#include <sodium.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Describes the command line as data, which main hands to the parser and both main and Admin hand
// to UsageError. A new option needs an entry here and a branch in main's loop. The defaults in
// brackets are text only: those of --listen, --sqlite and --google-jwks are set in main, and an
// option main leaves alone keeps what ServerOptions starts with, so a changed default must be
// changed here too.
engine::CommandLineProgram Program() {
    engine::CommandLineProgram p;
    p.name = "molarion-cloud";
    p.version = MOLARION_VERSION;
    p.usage = {"[options]", "admin list [--sqlite FILE | --postgres CONNECTION]",
               "admin reset-password EMAIL|USER_ID [--sqlite FILE | --postgres CONNECTION]",
               "admin delete EMAIL|USER_ID [--sqlite FILE | --postgres CONNECTION]",
               "admin grant-teacher|revoke-teacher EMAIL|USER_ID [--sqlite FILE | --postgres CONNECTION]"};
    p.summary = "The server that keeps each Molarion player's account and progress for every device they\n"
                "play on, in SQLite or PostgreSQL. Games use it when their cloud_server setting names it.";
    p.options = {
        {"--listen", "HOST:PORT", "address to serve (127.0.0.1:8080; port 0: any free port)"},
        {"--sqlite", "FILE", "the SQLite store (molarion-cloud.sqlite), unless --postgres"},
        {"--postgres", "CONNECTION", "a PostgreSQL connection string (libpq's form)"},
        {"--connections", "N", "PostgreSQL connections (as many as --threads)"},
        {"--threads", "N", "request threads, 1 to 1024 (16)"},
        {"--max-connections", "N", "open connections in all, 1 to 100000 (512); more are answered 503"},
        {"--max-connections-per-address", "N",
         "open connections from one client address, 1 to 100000 (64); a school\n"
         "whose pupils share one address needs one or two per pupil"},
        {"--header-timeout", "SECONDS", "for a request's head to arrive, 1 to 3600 (10); 408 after"},
        {"--body-timeout", "SECONDS", "for a request's body to arrive after its head, 1 to 3600 (20)"},
        {"--idle-timeout", "SECONDS", "an idle kept-alive connection is closed after, 1 to 3600 (5)"},
        {"--certificate", "FILE", "serve HTTPS with this certificate chain (with --key)"},
        {"--key", "FILE", "the certificate's private key"},
        {"--play", "FOLDER",
         "serve the game for the browser at /play from this folder (make web\n"
         "writes build/web)"},
        {"--access-log", "FILE|-|none", "one line per request (-: standard output, the default)"},
        {"--google-client-id", "ID", "accept Google ID tokens for this client"},
        {"--google-jwks", "URL", "the provider's keys (https://www.googleapis.com/oauth2/v3/certs)"},
        {"--google-issuer", "ISSUER", "accepted issuer; repeatable (Google's two by default)"},
        {"--signin-per-address", "N", "sign-ins per address per 5 minutes (10)"},
        {"--signin-per-client", "N", "sign-ins per client address per minute (60)"},
        {"--register-per-client", "N", "registrations per client address per hour (20)"},
        {"--password-cost", "COST",
         "Argon2id work: interactive (the default), moderate, or minimum\n"
         "(for tests only)"},
    };
    p.details = "Admin commands work on the store the server uses (it may be running):\n"
                "  list            every account: user ID, address, ways to sign in\n"
                "  reset-password  reads the new password from standard input; the account's sessions end\n"
                "  delete          erases the account with its documents and sessions\n"
                "  grant-teacher   the account may make classes and sign in to the teacher's page (/teach)\n"
                "  revoke-teacher  takes the teacher's role away (the classes stay, unseen until it is granted again)";
    p.statuses = {{0, "stopped by SIGINT or SIGTERM; an admin command done"},
                  {1, "the store, the address or the access log could not be opened; no such account"},
                  {2, "a usage error"}};
    return p;
}

// `molarion-cloud admin ...` on the store the server would serve.
int Admin(const engine::CommandLineProgram& program, const std::vector<std::string>& words,
          std::unique_ptr<server::Store> store, const server::ServerOptions& options) {
    // The words start after "admin", which main has taken off. With none left the command is empty
    // and falls into the usage error below.
    const std::string command = words.empty() ? "" : words[0];
    // The count includes the command itself: "list" is one word, "delete ID" is two, so "list ID"
    // and a bare "delete" are both refused.
    const size_t wanted = command == "list" ? 1 : 2;
    const bool known = command == "list" || command == "reset-password" || command == "delete" ||
                       command == "grant-teacher" || command == "revoke-teacher";
    if (!known || words.size() != wanted)
        return engine::UsageError(program, "admin wants list, reset-password EMAIL|USER_ID, delete EMAIL|USER_ID, "
                                           "grant-teacher EMAIL|USER_ID or revoke-teacher EMAIL|USER_ID");
    if (command == "list") {
        for (const auto& a : store->ListAccounts()) {
            // An account with both ways shows "password, google". An empty column is printed as
            // "-", so every line keeps three tab-separated fields.
            std::string ways = a.passwordHash.empty() ? "" : "password";
            if (!a.googleSubject.empty()) ways += ways.empty() ? "google" : ", google";
            std::cout << a.userId << "\t" << (a.email.empty() ? "-" : a.email) << "\t" << (ways.empty() ? "-" : ways)
                      << "\n";
        }
        return 0;
    }
    // An address (any case, as players sign in) or a user ID from the list.
    const std::string& who = words[1];
    std::optional<server::Account> account;
    // The "@" decides how to look. An account made by Google sign-in may have no address, so it
    // can be reached only by its user ID; the store has no lookup by ID, hence the walk through
    // the whole list.
    if (who.find('@') != std::string::npos) {
        account = store->AccountByEmail(services::NormaliseEmail(who));
    } else {
        for (auto& a : store->ListAccounts())
            if (a.userId == who) account = a;
    }
    if (!account) {
        std::cerr << "molarion-cloud: no account " << who << "\n";
        return 1;
    }
    // Put together before anything changes, because the delete branch still prints it after the
    // account is gone.
    const std::string name = account->userId + (account->email.empty() ? "" : " (" + account->email + ")");
    if (command == "grant-teacher" || command == "revoke-teacher") {
        const bool grant = command == "grant-teacher";
        // The server may be running on the same store, so the account can vanish between the
        // lookup and this call; false then ends with status 1.
        if (!store->SetRole(account->userId, "teacher", grant)) return 1;
        std::cout << (grant ? "the teacher's role granted to " : "the teacher's role taken from ") << name << "\n";
        return 0;
    }
    if (command == "delete") {
        if (!store->DeleteAccount(account->userId)) return 1;
        std::cout << "deleted the account " << name << " with its documents and sessions\n";
        return 0;
    }
    // The new password comes on standard input, never on the command line.
    std::string password;
    // Reads one line only. At the end of input the password stays empty and goes through the
    // strength check like any other.
    std::getline(std::cin, password);
    // getline removes the "\n" but not the "\r" of a line ended the Windows way. Left in, it would
    // be hashed as a last character that the player doesn't type at sign-in.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    try {
        services::CheckPasswordStrength(password);
    } catch (const services::ServiceError&) {
        // sodium_memzero instead of memset, which an optimiser may drop when the buffer isn't read
        // again.
        sodium_memzero(password.data(), password.size());
        std::cerr << "molarion-cloud: the new password (one line on standard input) needs "
                  << services::kMinimumPasswordLength << " characters or more\n";
        return 1;
    }
    // Uses the same cost settings as the server, so --password-cost given with the admin command
    // decides the work for this hash.
    auto hash = services::HashPassword(password, {options.passwordOps, options.passwordMemory});
    if (!hash) {
        std::cerr << "molarion-cloud: out of memory hashing the password\n";
        return 1;
    }
    // The store ends the account's sessions as part of this call, so nothing more is needed to
    // sign out its devices.
    if (!store->SetPasswordHash(account->userId, *hash)) return 1;
    std::cout << "new password set for " << name << "; its sessions have ended\n";
    return 0;
}

// A global because a signal handler receives only the signal number. It points at a local of main,
// set after Bind and cleared when Serve returns.
server::CloudServer* running = nullptr;

// Interrupts whatever the thread was doing, so it should stay this small: no printing, allocating
// or locking here. With nothing running the signal is ignored.
void OnSignal(int) {
    if (running) running->Stop();
}

} // namespace

int main(int argc, char** argv) {
    const engine::CommandLineProgram program = Program();
    int status = 0;
    auto line = engine::ParseCommandLine(program, argc, argv, status);
    // No parsed line means the run is over already, with the status the parser left.
    if (!line) return status;
    const auto words = line->Words();
    // Without words the program serves; "admin" is the only word that may come first.
    if (!words.empty() && words[0] != "admin")
        return engine::UsageError(program, "unexpected argument '" + words[0] + "'");
    server::ServerOptions options;
    // The loopback address, so only this machine reaches the server until --listen names another
    // host.
    options.host = "127.0.0.1";
    options.port = 8080;
    std::string sqlite = "molarion-cloud.sqlite", postgres, accessLog = "-";
    std::string googleClient, googleJwks = "https://www.googleapis.com/oauth2/v3/certs";
    std::vector<std::string> issuers;
    // 0 means not given. It can't clash with a real value, since --connections starts at 1, and it
    // later becomes the number of request threads.
    int connections = 0;
    // A whole number from lo to hi, else a usage error naming the option.
    std::string refused;
    // Can't return from main itself, so it notes the problem in `refused` and gives back `lo` as a
    // harmless value; the loop looks at `refused` after each option.
    auto number = [&](const std::string& flag, const std::string& text, long long lo, long long hi) -> long long {
        long long n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // from_chars stops at the first character that doesn't fit, so "12x" parses as 12 but ends
        // early and is refused. "+5" and an empty text fail to parse, and a number too long for
        // long long sets ec.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty() || n < lo || n > hi) {
            if (refused.empty())
                refused = flag + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                          " (got '" + text + "')";
            return lo;
        }
        return n;
    };
    // Options are taken in the order given, so the last of a repeated one wins, except
    // --google-issuer, which collects them all.
    for (const auto& [flag, value, hasValue] : line->arguments) {
        if (flag == "--listen") {
            // The last colon splits host from port, so "::1:8080" gives the host "::1" and the
            // port 8080. ":8080" is refused for its empty host, "localhost:" by number() for its
            // empty port.
            auto colon = value.rfind(':');
            if (colon == std::string::npos || colon == 0)
                return engine::UsageError(program, "--listen wants HOST:PORT (got '" + value + "')");
            options.host = value.substr(0, colon);
            options.port = static_cast<int>(number("the port of --listen", value.substr(colon + 1), 0, 65535));
        } else if (flag == "--sqlite") sqlite = value;
        else if (flag == "--postgres") postgres = value;
        else if (flag == "--connections")
            connections = static_cast<int>(number(flag, value, 1, 1024));
        else if (flag == "--threads")
            options.threads = static_cast<int>(number(flag, value, 1, 1024));
        else if (flag == "--max-connections")
            options.maxConnections = static_cast<int>(number(flag, value, 1, 100000));
        else if (flag == "--max-connections-per-address")
            options.maxConnectionsPerAddress = static_cast<int>(number(flag, value, 1, 100000));
        else if (flag == "--header-timeout")
            options.headerSeconds = static_cast<int>(number(flag, value, 1, 3600));
        else if (flag == "--body-timeout")
            options.bodySeconds = static_cast<int>(number(flag, value, 1, 3600));
        else if (flag == "--idle-timeout")
            options.keepAliveSeconds = static_cast<int>(number(flag, value, 1, 3600));
        else if (flag == "--certificate") options.certificateFile = value;
        else if (flag == "--key") options.privateKeyFile = value;
        else if (flag == "--access-log") accessLog = value;
        else if (flag == "--play")
            options.playFolder = value;
        else if (flag == "--google-client-id") googleClient = value;
        else if (flag == "--google-jwks") googleJwks = value;
        else if (flag == "--google-issuer") issuers.push_back(value);
        else if (flag == "--signin-per-address")
            options.signInPerAddress.attempts = number(flag, value, 1, 1000000);
        else if (flag == "--signin-per-client")
            options.signInPerClient.attempts = number(flag, value, 1, 1000000);
        else if (flag == "--register-per-client")
            options.registerPerClient.attempts = number(flag, value, 1, 1000000);
        else if (flag == "--password-cost") {
            // Operations and memory are two halves of one libsodium level and must be set
            // together.
            if (value == "interactive") {
                options.passwordOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
                options.passwordMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
            } else if (value == "moderate") {
                options.passwordOps = crypto_pwhash_OPSLIMIT_MODERATE;
                options.passwordMemory = crypto_pwhash_MEMLIMIT_MODERATE;
            } else if (value == "minimum") { // for tests and benchmarks only
                options.passwordOps = crypto_pwhash_OPSLIMIT_MIN;
                options.passwordMemory = crypto_pwhash_MEMLIMIT_MIN;
            } else {
                return engine::UsageError(program,
                                          "unknown password cost '" + value + "' (interactive, moderate or minimum)");
            }
        }
        if (!refused.empty()) return engine::UsageError(program, refused);
    }
    // Unequal emptiness means exactly one of the two was given. Both together give HTTPS, neither
    // leaves plain HTTP.
    if (options.certificateFile.empty() != options.privateKeyFile.empty())
        return engine::UsageError(program, "--certificate and --key go together");
    // Admin commands leave here, before the access log is opened or the play folder checked. Their
    // options have still been parsed, so a bad number stops an admin command too.
    if (!words.empty()) {
        try {
            // The store is opened while the arguments are built, before Admin looks at its words,
            // so a failure to open it lands in the catch below. One PostgreSQL connection is
            // enough for a single command.
            return Admin(program, std::vector<std::string>(words.begin() + 1, words.end()),
                         postgres.empty() ? server::OpenSqliteStore(sqlite) : server::OpenPostgresStore(postgres, 1),
                         options);
        } catch (const std::exception& e) {
            std::cerr << "molarion-cloud: " << e.what() << "\n";
            return 1;
        }
    }
    // Without a client ID options.google is left alone, and the other two Google options have no
    // effect. Issuers given by option replace the two defaults instead of adding to them.
    if (!googleClient.empty()) {
        if (issuers.empty()) issuers = {"https://accounts.google.com", "accounts.google.com"};
        options.google = server::OidcProvider{issuers, googleClient, googleJwks};
    }
    std::shared_ptr<std::ostream> log;
    // The deleter does nothing because std::cout isn't ours to destroy. With "none" the pointer
    // stays null and no access log function is set.
    if (accessLog == "-") log = std::shared_ptr<std::ostream>(&std::cout, [](std::ostream*) {});
    else if (accessLog != "none") {
        // Appends, so a restart keeps the earlier entries.
        auto file = std::make_shared<std::ofstream>(accessLog, std::ios::app);
        if (!*file) {
            std::cerr << "molarion-cloud: cannot open the access log " << accessLog << "\n";
            return 1;
        }
        log = file;
    }
    // The function holds its own share of the stream, which keeps a log file open as long as any
    // copy of the options exists. Flushing each entry lets someone following the file see it at
    // once.
    if (log) options.accessLog = [log](const std::string& entry) { *log << entry << '\n' << std::flush; };

    try {
        // Before the store is opened: a wrong folder starts nothing.
        if (!options.playFolder.empty()) server::CheckPlayFolder(options.playFolder);
        // Connections default to the number of request threads, so with 16 threads and no
        // --connections, 16 are opened.
        std::shared_ptr<server::Store> store =
            postgres.empty() ? server::OpenSqliteStore(sqlite)
                             : server::OpenPostgresStore(postgres, connections > 0 ? connections : options.threads);
        server::CloudServer cloud(store, options);
        int port = cloud.Bind();
        // Set before the handlers are installed, so the first signal they catch already finds the
        // server to stop.
        running = &cloud;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // Names only the kind of store for PostgreSQL, since a connection string can hold a
        // password. std::endl flushes, so a script waiting for this line gets it before Serve
        // blocks.
        std::cout << "molarion-cloud listening on " << options.host << ":" << port << " ("
                  << (postgres.empty() ? "SQLite " + sqlite : std::string("PostgreSQL")) << ")" << std::endl;
        cloud.Serve();
        // Cleared while `cloud` still exists; it is destroyed at the end of this block, and a late
        // signal must not reach it.
        running = nullptr;
    } catch (const std::exception& e) {
        // Failures from the folder check, the store or the server all end here as one line and
        // status 1.
        std::cerr << "molarion-cloud: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
