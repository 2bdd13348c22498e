/*
 * Holds the language code in a function-local static, so it is constructed on first use, whichever
 * caller comes first.
 */
#include "core/Languages.h"

#include "engine/Engine.h"

namespace core {

namespace {
engine::PerEngine<std::string>& Current() {
    static engine::PerEngine<std::string> code;
    return code;
}
} // namespace

const std::string& CurrentLanguage() { return Current().Get(); }

void SetCurrentLanguage(std::string code) { Current().Get() = std::move(code); }

} // namespace core
