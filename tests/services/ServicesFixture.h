#pragma once
// A fresh engine (a new run of the game) and a temporary data folder per test,
// and a way to wait for a service task to finish.
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Task.h"
#include "services/App.h"
#include "services/LocalStore.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace services_test {

namespace fs = std::filesystem;

using support::TempFolder;

template <class T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
// std::optional cannot hold void, so a task without a result has only an error and a flag.
template <> struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
};

// Both parameters are taken by value: the coroutine keeps its own share of the Outcome while it is
// suspended.
template <class T> engine::Task<void> Capture(engine::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            out->value.emplace(co_await task);
    } catch (...) {
        out->error = std::current_exception();
    }
    // Set last and on both paths, so a done Outcome has either its result or its error in place.
    out->done = true;
}

inline std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ServicesTest : public ::testing::Test {
protected:
    fs::path StorePath() const { return dir.Path() / "molarion" / "services.sqlite"; }

    std::shared_ptr<services::LocalStore> OpenStore() {
        std::string error;
        std::shared_ptr<services::LocalStore> store = services::LocalStore::Open(StorePath(), error);
        if (!store) throw std::runtime_error("cannot open the store: " + error);
        return store;
    }

    // Starts the task, runs frames until it is done, and gives its result
    // (or throws its error).
    template <class T> T Await(engine::Task<T> task) {
        auto out = std::make_shared<Outcome<T>>();
        engine::StartTask(Capture<T>(std::move(task), out));
        run.RunUntilIdle(120);
        if (!out->done) throw std::runtime_error("the task did not finish");
        if (out->error) std::rethrow_exception(out->error);
        if constexpr (!std::is_void_v<T>) return std::move(*out->value);
    }

    // The ServiceError a task fails with; fails the test when it succeeds.
    template <class T> services::ErrorCode AwaitError(engine::Task<T> task) {
        try {
            Await(std::move(task));
        } catch (const services::ServiceError& e) {
            return e.Code();
        }
        // ADD_FAILURE does not leave the function, so a code must still be returned; by then the
        // test has failed whatever the caller compares it with.
        ADD_FAILURE() << "the task succeeded";
        return services::ErrorCode::StoreUnavailable;
    }

    services::App& StartApp() {
        services::AppOptions options;
        options.storePath = StorePath();
        options.useSecretService = false;
        auto status = Await(services::App::CheckAndFixDependencies(options));
        if (status != services::DependencyStatus::Available) throw std::runtime_error("services unavailable");
        return *services::App::DefaultInstance();
    }

    TempFolder dir{"molarion-services"};
    engine::Engine engine;
    engine::HeadlessRunner run{engine};
};

} // namespace services_test
