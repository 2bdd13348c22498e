// libsodium's random numbers in every thread of the page: its start-up
// gives the main thread's Module a source (the browser's crypto), but a
// worker has a Module of its own, where a guest's ID or a session secret
// drawn on a background thread would find none.
(function () {
  "use strict";
  var scope = typeof window === "object" ? window : typeof self === "object" ? self : null;
  if (!scope || !scope.crypto || Module["getRandomValue"]) return;
  Module["getRandomValue"] = function () {
    var word = new Uint32Array(1);
    scope.crypto.getRandomValues(word);
    return word[0] >>> 0;
  };
})();
