// molarion-cloud: the server that keeps each player's progress for every
// device they play on. Settings are flags; see --help.
#include "server/Server.h"

#include <sodium.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Turns the command line into ServerOptions, opens the chosen store and serves until SIGINT or
// SIGTERM. Flags are read left to right into options and a few locals, which are then combined
// into the Google provider, the access log and the store. The server binds before the signal
// handlers are installed and the listening line is printed, and then blocks in Serve. The exit
// code is 2 for a bad command line, 1 for a failure while starting or serving, and 0 after a
// normal stop.
const char* kUsage = R"(usage: molarion-cloud [options]
  --listen HOST:PORT          address to serve (127.0.0.1:8080; port 0: any free port)
  --sqlite FILE               the SQLite store (molarion-cloud.sqlite), unless --postgres
  --postgres CONNECTION       a PostgreSQL connection string (libpq's form)
  --connections N             PostgreSQL connections (as many as --threads)
  --threads N                 request threads (16)
  --certificate FILE --key FILE   serve HTTPS
  --access-log FILE|-|none    one line per request (-: standard output)
  --google-client-id ID       accept Google ID tokens for this client
  --google-jwks URL           the provider's keys (https://www.googleapis.com/oauth2/v3/certs)
  --google-issuer ISSUER      accepted issuer; repeatable (Google's two by default)
  --signin-per-address N      sign-ins per address per 5 minutes (10)
  --signin-per-client N       sign-ins per client address per minute (60)
  --register-per-client N     registrations per client address per hour (20)
  --password-cost interactive|moderate|minimum   Argon2id work (interactive)
)";

// Lets the signal handler reach the server, which lives on main's stack. It is set only once the
// port is bound, and until then a signal that reaches the handler does nothing.
server::CloudServer* running = nullptr;

void OnSignal(int) {
    if (running) running->Stop();
}

} // namespace

int main(int argc, char** argv) {
    server::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 8080;
    std::string sqlite = "molarion-cloud.sqlite", postgres, accessLog = "-";
    std::string googleClient, googleJwks = "https://www.googleapis.com/oauth2/v3/certs";
    std::vector<std::string> issuers;
    int connections = 0;
    // Ends the process with code 2 when the text does not start with a number or the number does
    // not fit in 64 bits.
    auto number = [](const std::string& text) {
        try {
            return std::stoll(text);
        } catch (const std::exception&) {
            std::cerr << "molarion-cloud: not a number: " << text << "\n";
            std::exit(2);
        }
    };
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // Handled before the check for a value because it is the only flag that takes none.
        if (flag == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << "molarion-cloud: " << flag << " needs a value\n" << kUsage;
            return 2;
        }
        // The next argument is taken whatever it looks like, so "--sqlite --help" names a file
        // "--help". A repeated flag overrides the earlier one, except --google-issuer, which adds
        // to a list.
        std::string value = argv[++i];
        if (flag == "--listen") {
            auto colon = value.rfind(':');
            if (colon == std::string::npos) {
                std::cerr << "molarion-cloud: --listen wants HOST:PORT\n";
                return 2;
            }
            options.host = value.substr(0, colon);
            options.port = static_cast<int>(number(value.substr(colon + 1)));
        } else if (flag == "--sqlite") sqlite = value;
        else if (flag == "--postgres") postgres = value;
        else if (flag == "--connections") connections = static_cast<int>(number(value));
        else if (flag == "--threads") options.threads = static_cast<int>(number(value));
        else if (flag == "--certificate") options.certificateFile = value;
        else if (flag == "--key") options.privateKeyFile = value;
        else if (flag == "--access-log") accessLog = value;
        else if (flag == "--google-client-id") googleClient = value;
        else if (flag == "--google-jwks") googleJwks = value;
        else if (flag == "--google-issuer") issuers.push_back(value);
        else if (flag == "--signin-per-address") options.signInPerAddress.attempts = number(value);
        else if (flag == "--signin-per-client") options.signInPerClient.attempts = number(value);
        else if (flag == "--register-per-client") options.registerPerClient.attempts = number(value);
        else if (flag == "--password-cost") {
            // Operations and memory are set as a pair from the same libsodium level. Without this
            // flag both stay 0, which ServerOptions takes as the interactive level.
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
                std::cerr << "molarion-cloud: unknown password cost " << value << "\n";
                return 2;
            }
        } else {
            std::cerr << "molarion-cloud: unknown option " << flag << "\n" << kUsage;
            return 2;
        }
    }
    // Google sign-in stays off without a client ID, and the key URL and issuer flags then have no
    // effect.
    if (!googleClient.empty()) {
        // The defaults apply only when no issuer was given, so a single --google-issuer replaces
        // both. Google's tokens may name the issuer with or without the scheme.
        if (issuers.empty()) issuers = {"https://accounts.google.com", "accounts.google.com"};
        options.google = server::OidcProvider{issuers, googleClient, googleJwks};
    }
    std::shared_ptr<std::ostream> log;
    // std::cout is not ours to delete, hence the empty deleter. It lets standard output and a log
    // file share one pointer type.
    if (accessLog == "-") log = std::shared_ptr<std::ostream>(&std::cout, [](std::ostream*) {});
    else if (accessLog != "none") log = std::make_shared<std::ofstream>(accessLog, std::ios::app);
    // The lambda holds its own reference, so the stream stays open as long as a copy of the
    // options does. With "none" the function stays empty. Flushing after each line lets the log be
    // followed live and keeps earlier lines if the process is killed.
    if (log) options.accessLog = [log](const std::string& line) { *log << line << '\n' << std::flush; };

    try {
        // A PostgreSQL connection string wins over --sqlite when both are given. Without a
        // positive --connections the pool gets one connection per request thread, 16 by default.
        std::shared_ptr<server::Store> store =
            postgres.empty() ? server::OpenSqliteStore(sqlite)
                             : server::OpenPostgresStore(postgres, connections > 0 ? connections : options.threads);
        server::CloudServer cloud(store, options);
        // Binding apart from serving gives the real port for the line printed below, which matters
        // when port 0 was asked for.
        int port = cloud.Bind();
        // Must come before the handlers are installed, or a signal arriving in between would be
        // swallowed.
        running = &cloud;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::cout << "molarion-cloud listening on " << options.host << ":" << port << " ("
                  << (postgres.empty() ? "SQLite " + sqlite : std::string("PostgreSQL")) << ")" << std::endl;
        cloud.Serve();
        // Cleared before cloud is destroyed at the end of this block, so a late second signal does
        // not reach a dead server.
        running = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "molarion-cloud: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
