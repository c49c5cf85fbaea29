// The page's start, before the program's (linked with --pre-js): the files the page names in
// its script element's data-files are fetched beside the page while the program loads, and the
// program starts once each has answered. A page opened from file: fetches nothing.
var fennrakeFiles = {};  // by name: {bytes}, {missing: true} or {failed: reason}
(function() {
  var script = document.currentScript;
  var names = ((script && script.getAttribute('data-files')) || '').split(/\s+/)
      .filter(function(name) { return name; });
  if (location.protocol == 'file:') names = [];
  function fetched(response) {
    if (response.status == 404 || response.status == 410) return {missing: true};
    if (!response.ok) {
      return {failed: 'HTTP ' + response.status +
          (response.statusText ? ' ' + response.statusText : '')};
    }
    return response.arrayBuffer().then(function(body) { return {bytes: new Uint8Array(body)}; });
  }
  var answers = Promise.all(names.map(function(name) {
    return fetch(new URL(name, document.baseURI), {cache: 'no-store', credentials: 'same-origin'})
        .then(fetched)
        .catch(function() { return {failed: 'network error'}; })
        .then(function(file) { fennrakeFiles[name] = file; });
  }));
  Module['preRun'] = [function() {
    addRunDependency('fennrake-files');
    answers.then(function() { removeRunDependency('fennrake-files'); });
  }];
  Module['postRun'] = [function() {
    FennrakePage.call(function() { _fennrake_entry_returned(); });
  }];
  Module['onAbort'] = function(what) {
    FennrakePage.end('It could not run (' + what + ').', 1);
  };
})();
