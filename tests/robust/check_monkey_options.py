#!/usr/bin/env python3
"""The monkey's options refused before anything runs: exit status 2, a message that names
--monkey, nothing on standard output. The monkey is the developer executable's alone: the
game's own refuses --monkey, naming the one that has it, and its --help says nothing of it.
usage: check_monkey_options.py PARTYGAME_DEV PARTYGAME"""
import os
import subprocess
import sys
import tempfile


def run(exe, args):
    return subprocess.run([exe] + args, capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL)


def main():
    exe, game = sys.argv[1], sys.argv[2]
    script = tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False)
    script.write("wait 1\n")
    script.close()
    cases = [["--monkey"], ["--monkey", "0"], ["--monkey", "-5"], ["--monkey", "ten"],
             ["--monkey", "1e6"], ["--monkey", "99999999999999999999"],
             ["--monkey=", "--seed", "1"], ["--monkey", "10", "--script", script.name]]
    failed = []
    try:
        for args in cases:
            p = run(exe, ["--headless", "--no-java"] + args)
            if p.returncode != 2 or "--monkey" not in p.stderr or p.stdout:
                failed.append(f"{args}: exit {p.returncode}, stderr {p.stderr!r}, "
                              f"stdout {p.stdout[:200]!r}")
    finally:
        os.unlink(script.name)

    p = run(game, ["--headless", "--no-java", "--monkey", "10", "--seed", "1"])
    if p.returncode != 2 or "--monkey" not in p.stderr or "partygame-dev" not in p.stderr \
            or p.stdout:
        failed.append(f"the game's executable with --monkey: exit {p.returncode}, "
                      f"stderr {p.stderr!r}, stdout {p.stdout[:200]!r}")
    for who, path, listed in (("the game's", game, False), ("the developer's", exe, True)):
        p = run(path, ["--help"])
        if p.returncode != 0 or ("--monkey" in p.stdout) != listed:
            failed.append(f"{who} --help {'does not list' if listed else 'lists'} --monkey: "
                          f"exit {p.returncode}\n{p.stdout}")
    if failed:
        print("FAILED:\n" + "\n".join(failed))
        return 1
    print(f"passed: {len(cases) + 1} refusals, both usages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
