// lettertool.js under node (the web build): it takes its arguments and the
// machine's files as the native lettertool does, each of the machine's top
// directories shown where it is by NODEFS, and ends with the status main
// returns. In a browser none of this runs: the page calls main with files
// of its own.
if (typeof process == "object" && process.versions && process.versions.node) {
  Module.preRun = [() => {
    const fs = require("fs");
    // /dev stays the runtime's own, but for the machine's /dev/shm, where
    // a build may stand (scripts/release --check puts one there).
    const tops = fs.readdirSync("/").filter(top => !["dev", "proc", "sys"].includes(top)).map(top => "/" + top);
    for (const dir of tops.concat(["/dev/shm"]))
      if (fs.existsSync(dir) && fs.statSync(dir).isDirectory()) {
        if (!FS.analyzePath(dir).exists)
          FS.mkdir(dir);
        FS.mount(NODEFS, { root: dir }, dir);
      }
    FS.chdir(process.cwd());
  }];
  Module.onRuntimeInitialized = () => {
    process.exitCode = Module.callMain(process.argv.slice(2));
  };
}
