// lettertool.js under node (the web build): it takes its arguments and the
// machine's files as the native lettertool does, each of the machine's top
// directories shown where it is by NODEFS, and ends with the status main
// returns. In a browser none of this runs: the page calls main with files
// of its own.
if (typeof process == "object" && process.versions && process.versions.node) {
  Module.preRun = [() => {
    const fs = require("fs");
    for (const top of fs.readdirSync("/"))
      if (!["dev", "proc", "sys"].includes(top) && fs.statSync("/" + top).isDirectory()) {
        if (!FS.analyzePath("/" + top).exists)
          FS.mkdir("/" + top);
        FS.mount(NODEFS, { root: "/" + top }, "/" + top);
      }
    FS.chdir(process.cwd());
  }];
  Module.onRuntimeInitialized = () => {
    process.exitCode = Module.callMain(process.argv.slice(2));
  };
}
