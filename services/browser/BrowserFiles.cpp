#include "services/browser/BrowserFiles.h"

#include "services/Errors.h"

#include <emscripten.h>

#include <memory>

namespace services::browser {

namespace {

using Source = engine::TaskSource<bool>;

// The page's answer arrives in a later turn of the main thread; the source
// waits on the heap until then.
EM_JS(void, AskFilesKept, (Source * source), {
    var answer = function(kept) { Module["_molarion_files_kept"](source, kept); };
    if (!Module["molarionFilesKept"]) return answer(0);
    Module["molarionFilesKept"]().then(
        function() { answer(1); }, function() { answer(0); });
});

} // namespace

engine::Task<void> FilesKept() {
    auto source = std::make_unique<Source>();
    Source waiting = *source; // shares its state
    AskFilesKept(source.release());
    bool kept = co_await waiting;
    if (!kept) throw ServiceError(ErrorCode::StoreUnavailable, "The browser's storage did not keep the game's files");
}

} // namespace services::browser

extern "C" EMSCRIPTEN_KEEPALIVE void molarion_files_kept(services::browser::Source* source, int kept) {
    std::unique_ptr<services::browser::Source> owned(source);
    owned->SetResult(kept != 0);
}
