// The page's side of the host, run before the program starts (linked with
// --pre-js). The working folder, where the program keeps its profile, is a
// folder kept in the browser's IndexedDB: it is loaded before the program
// starts and stored again after every save. The score server is the one
// that served the page.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var PROFILE_DIR = '/profile';
  FS.mkdir(PROFILE_DIR);
  FS.mount(IDBFS, {}, PROFILE_DIR);
  FS.chdir(PROFILE_DIR);
  addRunDependency('profile');
  FS.syncfs(true, function (error) {
    if (error) console.error('The saved profile could not be loaded from the browser\'s storage: ' + error);
    removeRunDependency('profile');
  });
  ENV['LANTERN_SCORE_SERVER'] = 'http://' + location.host;
});

// One store at a time: a save made while one is running is stored when it
// ends. IndexedDB writes the changed files in one transaction, so a stored
// profile is the old one or the new one, never half of each.
Module.storeProfile = (function () {
  var storing = false, again = false;
  function store() {
    storing = true;
    FS.syncfs(false, function (error) {
      if (error) console.error('The profile could not be stored in the browser\'s storage: ' + error);
      storing = false;
      if (again) {
        again = false;
        store();
      }
    });
  }
  return function () {
    if (storing) {
      again = true;
    } else {
      store();
    }
  };
})();
