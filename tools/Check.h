#pragma once
// Loads the generated tables the way the game does (core::Datas) and checks
// the chemistry: balanced equations, states, questions, required substances
// and texts.
#include "core/Datas.h"
#include "engine/Log.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct Figures {
    size_t substances = 0;
    size_t stateRows = 0;
    size_t reactions = 0;
    size_t balancedReactions = 0;
    size_t questions = 0;
    size_t freeQuestions = 0;
    size_t languageKeys = 0;
    size_t quotes = 0;
};

struct CheckReport {
    Figures figures;
    std::vector<std::string> failures;
    bool Ok() const { return failures.empty(); }
    // "substances: 430" and so on, one figure per line.
    std::string FiguresText() const;
};

// Reads resource "Data/<name>" as DIR/<name>.txt or DIR/<name>.xml.
std::optional<std::string> ReadTable(const std::filesystem::path& dir, std::string_view resource);

// Questions whose reaction's inputs all have free substances; a question
// without a reaction does not count, a reaction without inputs does.
size_t CountFreeQuestions(const core::Datas& store);

// Checks a loaded store; `log` holds what the loader wrote while loading.
CheckReport CheckStore(const core::Datas& store, const std::vector<engine::LogLine>& log);

// Loads DIR through core::Datas (an engine is set up when none runs) and
// checks it.
CheckReport CheckFolder(const std::filesystem::path& dir);

// Reactions marked custom need an effect template of their own. The templates
// do not exist yet, so this checks nothing for now.
void CheckCustomTemplates(const core::Datas& store, std::vector<std::string>& failures);

} // namespace tools
