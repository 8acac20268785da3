#!/usr/bin/env python3
"""The monkey's options refused before anything runs: exit status 2, a message that names
--monkey, nothing on standard output. usage: check_monkey_options.py PARTYGAME"""
import os
import subprocess
import sys
import tempfile


def main():
    exe = sys.argv[1]
    script = tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False)
    script.write("wait 1\n")
    script.close()
    cases = [["--monkey"], ["--monkey", "0"], ["--monkey", "-5"], ["--monkey", "ten"],
             ["--monkey", "1e6"], ["--monkey", "99999999999999999999"],
             ["--monkey=", "--seed", "1"], ["--monkey", "10", "--script", script.name]]
    failed = []
    try:
        for args in cases:
            p = subprocess.run([exe, "--headless", "--no-java"] + args, capture_output=True,
                               text=True, timeout=60, stdin=subprocess.DEVNULL)
            if p.returncode != 2 or "--monkey" not in p.stderr or p.stdout:
                failed.append(f"{args}: exit {p.returncode}, stderr {p.stderr!r}, "
                              f"stdout {p.stdout[:200]!r}")
    finally:
        os.unlink(script.name)
    if failed:
        print("FAILED:\n" + "\n".join(failed))
        return 1
    print(f"passed: {len(cases)} refusals")
    return 0


if __name__ == "__main__":
    sys.exit(main())
