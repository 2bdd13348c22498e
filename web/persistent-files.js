// The game's files kept in the browser's storage (IndexedDB, through
// emscripten's IDBFS): the player's home folder, where the account store,
// the settings and the sessions live, is filled from the storage before the
// program starts, and every change to it is stored again as it is made.
//
// A copy is taken in one go, between two turns of the page's main thread,
// where every file operation runs (the game's threads hand theirs to it), so
// each copy is the folder at one instant, as a power cut would leave it; the
// SQLite stores' journals bring them back to their last commit from any such
// instant. Copies go to IndexedDB in the order they are taken.
//
// The game's log (~/.local/state) is left out: it changes with every line
// and is of no use once the page is closed.
//
// Module.molarionFilesKept() is a promise that the files as they are now are
// in the storage. The page also stores what is left when it is hidden or
// left (a reload included).
(function () {
  "use strict";
  var folder = Module["molarionFilesFolder"] || "/home/web_user";
  var leftOut = folder + "/.local/state";
  var storeName = "FILE_DATA";
  var mount = null;
  var database = null;
  var ready = false;
  var changed = new Set(); // absolute paths written, made, moved or deleted since the last copy
  var everything = false; // a folder was moved: copy the whole tree
  var scheduled = false;
  var writing = 0; // copies handed to IndexedDB, not yet stored
  var waiting = [];
  var failed = null;

  function inFolder(path) {
    return path === folder || path.indexOf(folder + "/") === 0;
  }

  function kept(path) {
    return inFolder(path) && path !== leftOut && path.indexOf(leftOut + "/") !== 0;
  }

  function absolute(path) {
    if (typeof path !== "string") return null;
    if (path.charAt(0) !== "/") path = PATH.join2(FS.cwd(), path);
    return PATH.normalize(path);
  }

  function note(path) {
    path = absolute(path);
    if (!path || !kept(path) || !ready) return;
    changed.add(path);
    schedule();
  }

  function schedule() {
    if (scheduled) return;
    scheduled = true;
    // After the turn that made the change: the copy waits for nothing else.
    queueMicrotask(function () {
      scheduled = false;
      copy();
    });
  }

  function settle() {
    if (writing || changed.size || everything || scheduled) return;
    var done = waiting;
    waiting = [];
    done.forEach(function (w) {
      if (failed) w.reject(failed);
      else w.resolve();
    });
  }

  // An entry as IDBFS keeps it, its contents copied now (the file's own
  // buffer may change in place before IndexedDB clones it).
  function entryOf(path) {
    var entry = null;
    IDBFS.loadLocalEntry(path, function (error, e) {
      if (!error) entry = e;
    });
    if (entry && entry.contents) entry.contents = new Uint8Array(entry.contents);
    return entry;
  }

  // Takes the copy now, then hands it to IndexedDB.
  function copy() {
    if (!database || (!changed.size && !everything)) return settle();
    var puts = [];
    var deletes = [];
    var whole = everything;
    var paths = changed;
    changed = new Set();
    everything = false;
    if (whole) {
      IDBFS.getLocalSet(mount, function (error, local) {
        if (error) throw error;
        paths = new Set(Object.keys(local.entries).filter(kept));
      });
    }
    var seen = new Set();
    paths.forEach(function (path) {
      // Its folders too, so a new folder is there when the storage fills it again.
      for (var up = PATH.dirname(path); inFolder(up) && up !== folder && !seen.has(up); up = PATH.dirname(up)) {
        seen.add(up);
        var dir = entryOf(up);
        if (dir) puts.push([up, dir]);
      }
      if (seen.has(path)) return;
      seen.add(path);
      var entry = entryOf(path);
      if (entry) puts.push([path, entry]);
      else deletes.push(path);
    });
    var transaction;
    try {
      transaction = database.transaction([storeName], "readwrite");
    } catch (e) {
      return lost(e);
    }
    var store = transaction.objectStore(storeName);
    puts.forEach(function (p) {
      store.put(p[1], p[0]);
    });
    deletes.forEach(function (path) {
      // A folder that went takes what was stored under it.
      store.delete(IDBKeyRange.bound(path + "/", path + "/\uffff"));
      store.delete(path);
    });
    if (whole) {
      // What the storage holds that the folder no longer does.
      store.getAllKeys().onsuccess = function (event) {
        event.target.result.forEach(function (key) {
          if (!paths.has(key)) store.delete(key);
        });
      };
    }
    writing += 1;
    transaction.oncomplete = function () {
      writing -= 1;
      settle();
    };
    transaction.onabort = transaction.onerror = function (event) {
      if (event) event.preventDefault();
      writing -= 1;
      lost(transaction.error);
    };
    // Asked for at once: a page being left may not get another turn.
    if (transaction.commit) transaction.commit();
  }

  function lost(error) {
    failed = error || new Error("the browser's storage refused the game's files");
    err("The browser's storage did not keep the game's files: " + failed);
    everything = true; // the next copy takes the whole folder again
    settle();
  }

  Module["molarionFilesKept"] = function () {
    return new Promise(function (resolve, reject) {
      waiting.push({ resolve: resolve, reject: reject });
      failed = null;
      copy();
      settle();
    });
  };

  // Every change to a file or folder passes through these calls of the file
  // system, whichever thread asked for it; each notes the paths it changed.
  function watch() {
    var O_CREAT = 64, O_TRUNC = 512; // emscripten's values (musl's)
    function pathOf(node) {
      return FS.getPath(node);
    }
    function wrap(name, changedPaths) {
      var original = FS[name];
      FS[name] = function () {
        var result = original.apply(this, arguments);
        try {
          changedPaths.apply(null, arguments).forEach(note);
        } catch (e) {
          everything = true; // not known which: take it all
          schedule();
        }
        return result;
      };
    }
    wrap("write", function (stream) {
      return [pathOf(stream.node)];
    });
    wrap("truncate", function (path) {
      return [typeof path === "string" ? path : pathOf(path)];
    });
    wrap("ftruncate", function (fd) {
      return [pathOf(FS.getStream(fd).node)];
    });
    wrap("open", function (path, flags) {
      if (typeof flags === "string") flags = FS.modeStringToFlags(flags);
      return typeof path === "string" && flags & (O_CREAT | O_TRUNC) ? [path] : [];
    });
    wrap("mkdir", function (path) {
      return [path];
    });
    wrap("rmdir", function (path) {
      return [path];
    });
    wrap("unlink", function (path) {
      return [path];
    });
    wrap("symlink", function (target, path) {
      return [path];
    });
    wrap("rename", function (from, to) {
      if (FS.isDir(FS.stat(to).mode) && ready && inFolder(absolute(to))) {
        everything = true; // a folder moved: everything under it has a new path
        schedule();
      }
      return [from, to];
    });
  }

  function leaving() {
    if (changed.size || everything) copy();
  }

  function start() {
    addRunDependency("molarion-files");
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
    mount = FS.lookupPath(folder).node.mount;
    watch();
    FS.syncfs(true, function (error) {
      if (error) {
        err("The browser's storage cannot be read (" + error + "); nothing will be kept after this page closes");
      } else {
        IDBFS.getDB(folder, function (e, db) {
          if (!e) database = db;
        });
      }
      ready = true;
      removeRunDependency("molarion-files");
    });
    addEventListener("pagehide", leaving);
    addEventListener("visibilitychange", function () {
      if (document.visibilityState === "hidden") leaving();
    });
  }

  if (typeof window === "object" && typeof importScripts !== "function") {
    Module["preRun"] = [].concat(Module["preRun"] || [], [start]);
  }
})();
