#!/usr/bin/env python3
"""`cmake --install BUILD --prefix P` into an empty temporary prefix gives P/bin/partygame,
which finds its pictures, sounds and Java classes under P/share/partygame and plays: a
scripted run, started by its path, by its name along PATH and through a link from another
folder, prints the same lines as the build tree's executable. The prefix is removed after.
usage: check_install.py CMAKE BUILD_DIR PARTYGAME"""
import os
import shutil
import subprocess
import sys
import tempfile

# The title, the game choice, the egg game's panel (3 safe eggs, 2 hazards) and OK, every
# egg touched to game over, a look at the screen, the game's back button and the back key:
# pictures, sounds, vibrations and both Java calls are used on the way.
SCRIPT = """wait 1
tap 270 320
wait 1.1
tap 155 596
wait 1
tap 291 579.75
tap 291 579.75
tap 291 579.75
tap 291 411.75
tap 291 411.75
tap 207 333
wait 4
""" + "".join(f"tap {x} {y}\nwait 1\n" for x, y in
              ((380, 600), (185, 450), (50, 765), (230, 60), (290, 585))) + """wait 2
dump
tap 495 915
wait 1.2
dump
key back
wait 1
"""


def run(cmd, cwd, env=None):
    return subprocess.run(cmd + ["--headless", "--seed", "5", "--script", "-"], input=SCRIPT,
                          capture_output=True, text=True, timeout=120, cwd=cwd, env=env)


def main():
    cmake, build, built = sys.argv[1:4]
    top = tempfile.mkdtemp(prefix="partygame_install_")
    try:
        prefix = os.path.join(top, "prefix")
        p = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                           capture_output=True, text=True, timeout=120)
        if p.returncode != 0:
            return f"cmake --install failed ({p.returncode}):\n{p.stdout}{p.stderr}"
        problems = []
        if os.listdir(os.path.join(prefix, "bin")) != ["partygame"]:
            problems.append(f"bin/ holds {os.listdir(os.path.join(prefix, 'bin'))}, "
                            "not partygame alone")

        want = run([built], cwd=top)
        if want.returncode != 0 or not want.stdout:
            return f"the build tree's run failed ({want.returncode}):\n{want.stderr}"
        if '"ok":true' not in want.stdout or '"type":"dump"' not in want.stdout:
            return "the script reached no Java call or dump: it checks nothing"

        installed = os.path.join(prefix, "bin", "partygame")
        os.mkdir(os.path.join(top, "links"))
        link = os.path.join(top, "links", "partygame")
        os.symlink(installed, link)
        along_path = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep +
                          os.environ.get("PATH", ""))
        for how, cmd, env in (("by its path", [installed], None),
                              ("by its name along PATH", ["partygame"], along_path),
                              ("through a link", [link], None)):
            got = run(cmd, cwd=top, env=env)
            if got.returncode != 0 or got.stdout != want.stdout:
                diff = [f"  installed: {a}\n  build:     {b}" for a, b in
                        zip(got.stdout.splitlines(), want.stdout.splitlines()) if a != b][:3]
                problems.append(f"started {how}: exit {got.returncode}, "
                                f"{len(got.stdout.splitlines())} lines against "
                                f"{len(want.stdout.splitlines())}\n" + "\n".join(diff) +
                                f"\n{got.stderr[-2000:]}")
    finally:
        shutil.rmtree(top, ignore_errors=True)
    if problems:
        return "FAILED:\n" + "\n".join(problems)
    print("passed: the installed game plays as the build tree's, started three ways")
    return 0


if __name__ == "__main__":
    sys.exit(main())
