#pragma once
// A run of the game whose account services live in a scratch folder: the
// store, the session file and (for a restart) the same folder again. The
// password cost is libsodium's least, so tests do not wait on Argon2id.
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "services/App.h"
#include "support/Files.h"

#include <filesystem>
#include <memory>

namespace support {

class AccountWorld {
public:
    AccountWorld() { Start(); }
    ~AccountWorld() { Stop(); }

    // A new run of the game over the same folder: the remembered player
    // and the documents stay, everything in memory goes.
    void Restart() {
        Stop();
        Start();
    }

    // Where the store is opened; a test may move it before a Restart.
    std::filesystem::path StorePath() const { return store; }
    engine::Engine& E() { return *engine_; }
    engine::HeadlessRunner& Runner() { return *run_; }

    TempFolder dir{"molarion-accounts"};
    std::filesystem::path store = dir.Path() / "molarion" / "services.sqlite";
    services::AppOptions options;

protected:
    void Start() {
        engine_ = std::make_unique<engine::Engine>();
        run_ = std::make_unique<engine::HeadlessRunner>(*engine_);
        options.storePath = StorePath();
        options.useSecretService = false;
        options.passwordCost = services::PasswordCost{1, 8192};
        services::App::Configure(options);
    }
    void Stop() {
        if (engine_) engine_->WaitForBackground();
        run_.reset();
        engine_.reset();
    }

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::HeadlessRunner> run_;
};

} // namespace support
