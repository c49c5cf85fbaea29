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
  // The program's wasm, compiled as it arrives (fetched again as a whole where the server does
  // not say application/wasm); where it cannot be had, the page says so.
  Module['instantiateWasm'] = function(imports, receive) {
    function whole() {
      return fetch(wasmBinaryFile, {credentials: 'same-origin'}).then(function(response) {
        if (!response.ok) throw new Error('HTTP ' + response.status + ' for ' + response.url);
        return response.arrayBuffer();
      }).then(function(bytes) { return WebAssembly.instantiate(bytes, imports); });
    }
    var instantiated = typeof WebAssembly.instantiateStreaming == 'function' ?
        WebAssembly.instantiateStreaming(fetch(wasmBinaryFile, {credentials: 'same-origin'}), imports)
            .catch(whole) :
        whole();
    instantiated.then(function(result) { receive(result.instance); }, function(reason) {
      FennrakePage.end('Its program could not be loaded (' + reason + ')' +
          (location.protocol == 'file:' ? ': a page opened from a file may not read the files ' +
              'beside it; serve its folder from a web server.' : '.'), 1);
    });
    return {};
  };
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
