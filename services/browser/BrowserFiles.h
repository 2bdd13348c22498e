#pragma once
// The game's files in the browser's storage (web/persistent-files.js keeps
// the home folder in IndexedDB, copying every change as it is made).
#include "engine/Task.h"

namespace services::browser {

// Completes once the files as they are now are in the browser's storage, so
// a reload or a closed tab from then on loses nothing; ServiceError
// StoreUnavailable when the storage refused them. Main thread only.
engine::Task<void> FilesKept();

} // namespace services::browser
