/*
 * Runs the credential store in the two situations it can meet: a session bus that does not answer,
 * and a live keyring. The first case points the bus address at a path in a scratch folder and
 * expects the password to be refused, with log lines that do not contain it. The second starts
 * this same test binary again inside a private D-Bus session, then judges that run by its exit
 * status and its captured output. An environment variable tells the inner run from the outer one.
 */
#include "ServicesFixture.h"

#include "engine/Log.h"
#include "services/Credentials.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

using namespace services;
using namespace services_test;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the setenv below may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was unset, which is not the same as set to an empty
        // text, so it is removed again.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive this object; a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

bool OnPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(CredentialStore, WithoutASecretServiceNothingIsKeptAndTheLogSaysSoWithoutTheSecret) {
    TempFolder dir{"molarion-services"};
    std::string bus = "unix:path=" + (dir.Path() / "no-bus").string();
    // Declared before the store, so the address is restored only after the store is destroyed.
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", bus.c_str());
    engine::LogCapture log;
    auto store = OpenCredentialStore();
    EXPECT_FALSE(store->Keeps());
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Info, "No Secret Service answered"));
    EXPECT_FALSE(store->Store("hunter22-secret"));
    EXPECT_FALSE(store->Load());
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Info, "the password is not kept"));
    // Looks for the front part of the password, so a shortened one in the log fails too.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("hunter22"), std::string::npos) << line.text;
}

// Run twice: here, it starts a private D-Bus session with a keyring daemon
// and runs itself inside it; there (MOLARION_KEYRING_CHILD set) it talks to
// that keyring.
TEST(CredentialStore, KeepsThePasswordInTheKeyringWhenASecretServiceAnswers) {
    // Without this branch the inner run would start yet another session inside itself.
    if (std::getenv("MOLARION_KEYRING_CHILD")) {
        auto store = OpenCredentialStore();
        ASSERT_TRUE(store->Keeps());
        EXPECT_FALSE(store->Load());
        ASSERT_TRUE(store->Store("hunter22-secret"));
        EXPECT_EQ(store->Load(), "hunter22-secret");
        ASSERT_TRUE(store->Store("second-secret"));
        EXPECT_EQ(store->Load(), "second-secret") << "one password: the last sign-in's";
        EXPECT_TRUE(store->Remove());
        EXPECT_FALSE(store->Load());
        return;
    }
    if (!OnPath("dbus-run-session") || !OnPath("gnome-keyring-daemon"))
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup)";
    TempFolder dir{"molarion-services"};
    fs::create_directories(dir.Path() / "run");
    fs::permissions(dir.Path() / "run", fs::perms::owner_all);
    char self[4096];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    fs::path out = dir.Path() / "child.log";
    // The keyring is new and unlocked with a throwaway password. GLib and the
    // D-Bus client keep allocations to process exit, so the child skips only
    // the leak check.
    std::string d = dir.Path().string();
    std::string env = "env HOME='" + d + "' XDG_DATA_HOME='" + d + "/data' XDG_RUNTIME_DIR='" + d + "/run'" +
                      " MOLARION_KEYRING_CHILD=1 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";
    // The binary's path arrives as $0. The eval takes over the variables the daemon prints, and
    // exec lets the test's exit status become the shell's. This text is later wrapped in single
    // quotes, so it must hold none.
    std::string inside =
        "eval \"$(printf throwaway | gnome-keyring-daemon --unlock --components=secrets)\" && "
        "exec \"$0\" --gtest_filter=CredentialStore.KeepsThePasswordInTheKeyringWhenASecretServiceAnswers";
    std::string command =
        env + " timeout 60 dbus-run-session -- sh -c '" + inside + "' '" + self + "' > '" + out.string() + "' 2>&1";
    int status = std::system(command.c_str());
    std::string log = FileBytes(out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    // A filter that matches no test also exits with 0, so the summary must show that one test
    // passed. Renaming this test means changing the filter too.
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}

} // namespace
