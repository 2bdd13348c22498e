// Under node the program sees the environment it was started with (its
// data folder, XDG folders, HOME), not emscripten's made-up one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof process === 'object' && process.env) Object.assign(ENV, process.env);
});
