#!/usr/bin/env python3
"""The command line's tests: runs the test host on small scripts and checks the facts that
matter in the JSON Lines it prints. Usage: check_cli.py TESTHOST CASE"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

EXE = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="host_cli_")
OPTION_NAMES = ["--headless", "--screen", "--seed", "--no-java", "--assets", "--script",
                "--help"]


class Failure(Exception):
    pass


def check(cond, what, context=""):
    if not cond:
        raise Failure(what + (("\n--- context ---\n" + context) if context else ""))


def reject_constant(name):
    raise ValueError("not JSON: " + name)


class Run:
    def __init__(self, code, out, err):
        self.code, self.out, self.err = code, out, err
        self.lines = []
        for raw in out.splitlines():
            try:
                obj = json.loads(raw, parse_constant=reject_constant)
            except ValueError as e:
                raise Failure(f"not a JSON line ({e}): {raw!r}")
            check(isinstance(obj, dict), f"not an object: {raw}")
            check(isinstance(obj.get("t"), (int, float)) and not isinstance(obj["t"], bool),
                  f"no numeric t: {raw}")
            check(isinstance(obj.get("type"), str), f"no type: {raw}")
            self.lines.append(obj)
        times = [line["t"] for line in self.lines]
        check(times == sorted(times), "t goes backwards", out)

    def of(self, kind):
        return [line for line in self.lines if line["type"] == kind]

    def logs(self, tag=None):
        return [l for l in self.of("log") if tag is None or l["tag"] == tag]

    def texts(self, tag="test"):
        return [l["text"] for l in self.logs(tag)]

    def dumps(self):
        return self.of("dump")

    def context(self):
        return f"exit {self.code}\nstdout:\n{self.out}\nstderr:\n{self.err}"


def run(script=None, args=None, java=False, seed="1", stdin=None, script_path=None,
        headless=True):
    cmd = [EXE] + (["--headless"] if headless else [])
    if not java:
        cmd.append("--no-java")
    if seed is not None:
        cmd += ["--seed", seed]
    if script is not None:
        script_path = os.path.join(TMP, f"script{len(os.listdir(TMP))}.txt")
        with open(script_path, "w", newline="") as f:
            f.write(script)
    if script_path is not None:
        cmd += ["--script", script_path]
    cmd += args or []
    p = subprocess.run(cmd, input=(stdin or "").encode(), capture_output=True, timeout=100)
    return Run(p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8", "replace"))


def ok(script, **kw):
    r = run(script, **kw)
    check(r.code == 0, "expected exit 0", r.context())
    return r


def layer_of(dump):
    scene = dump["scene"]
    check(scene["kind"] == "scene", "the dump's root is not a scene")
    layers = [c for c in scene["children"] if c.get("class")]
    check(len(layers) == 1, "expected one screen layer in the scene")
    return layers[0]


def child(node, tag):
    found = [c for c in node["children"] if c.get("tag") == tag]
    check(len(found) == 1, f"no single child with tag {tag} under {node['kind']}")
    return found[0]


def walk(node):
    yield node
    for c in node["children"]:
        yield from walk(c)


# --- cases -------------------------------------------------------------------------------

def case_refused_options():
    good = os.path.join(TMP, "good.txt")
    with open(good, "w") as f:
        f.write("wait 0.1\ndump\n")
    table = [
        (["--bogus"], "--bogus"),
        (["-x"], "-x"),
        (["stray"], "stray"),
        (["--screen"], "--screen"),
        (["--screen", "0x100"], "--screen"),
        (["--screen", "8193x100"], "--screen"),
        (["--screen", "100x8193"], "--screen"),
        (["--screen", "100x"], "--screen"),
        (["--screen", "100"], "--screen"),
        (["--screen", "-5x100"], "--screen"),
        (["--screen", "1.5x100"], "--screen"),
        (["--seed"], "--seed"),
        (["--seed", "-1"], "--seed"),
        (["--seed", "+1"], "--seed"),
        (["--seed", "18446744073709551616"], "--seed"),
        (["--seed", "12abc"], "--seed"),
        (["--assets"], "--assets"),
        (["--assets", os.path.join(TMP, "no-such-folder")], "--assets"),
        (["--assets", good], "--assets"),
        (["--headless=yes"], "--headless"),
        (["--no-java=1"], "--no-java"),
        (["--monkey", "100"], "--monkey"),
        (["--monkey", "0"], "--monkey"),
    ]
    for args, name in table:
        r = run(args=args, script_path=good)
        check(r.code == 2, f"{args}: expected exit 2", r.context())
        check(name in r.err, f"{args}: the message does not name {name}", r.context())
        check(r.out == "", f"{args}: something ran", r.context())
    r = run(script_path=os.path.join(TMP, "missing-script.txt"))
    check(r.code == 2 and "--script" in r.err and r.out == "", "unreadable script", r.context())

    # Bounds are inclusive, and '=' joins a value as well as a space does.
    for args in (["--seed", "18446744073709551615"], ["--seed=0"], ["--screen", "8192x1"],
                 ["--screen=1x8192"]):
        r = run(args=args, script_path=good, seed=None)
        check(r.code == 0 and len(r.dumps()) == 1, f"{args}: expected a run", r.context())

    p = subprocess.run([EXE, "--help"], capture_output=True, timeout=30)
    usage = p.stdout.decode()
    check(p.returncode == 0 and usage.startswith("usage:"), "--help prints usage, exit 0")
    for name in OPTION_NAMES:
        check(name in usage, f"--help does not mention {name}")
    # Help comes first, whatever stands beside it; a value that reads "--help" stays a value.
    for args in (["--screen", "0x0", "--help"], ["--bogus", "-h"], ["--seed=x", "--help", "--seed"],
                 ["--help", "--screen"]):
        p = subprocess.run([EXE] + args, capture_output=True, timeout=30)
        check(p.returncode == 0 and p.stdout.decode() == usage, f"{args}: expected the usage, exit 0")
    p = subprocess.run([EXE, "--assets", "--help"], capture_output=True, timeout=30)
    check(p.returncode == 2 and "--assets" in p.stderr.decode(), "--assets --help: a folder named --help")


def case_refused_script_lines():
    lead = "# a comment\n\n   # an indented comment\nwait 0.1\n"  # the bad line is line 5
    bad = ["wait", "wait -1", "wait 1e3", "wait abc", "wait 1 2", "wait .", "wait 2000000",
           "wait 0x10", "tap 10", "tap a b", "tap 1 2 3", "tap 1e2 3", "tap nan 1", "down 1",
           "up", "up 1 2 3", "key", "key home", "key back now", "jump 1", "Wait 1", "dump now",
           "background now", "foreground 1", "shot", "shot out.txt", "wait 1 # comment"]
    for line in bad:
        r = run(lead + line + "\ndump\n")
        check(r.code == 2, f"{line!r}: expected exit 2", r.context())
        check("line 5" in r.err, f"{line!r}: the message does not name line 5", r.context())
        check(line in r.err, f"{line!r}: the message does not quote the line", r.context())
        check(r.out == "", f"{line!r}: something ran before the error", r.context())
    # A binary or enormous line is quoted readably: control bytes escaped, the rest cut.
    r = run(lead + "ta\x01p 1 2 " + "9" * 4000 + "\ndump\n")
    check(r.code == 2 and r.out == "", "binary line refused", r.context())
    check("ta\\x01p" in r.err and "\x01" not in r.err, "control byte escaped", r.context())
    check(len(r.err) < 400, "long line cut in the message", r.context())
    # A mistake on the last line stops everything before it too.
    r = run("wait 1\ndump\ntap 10 10\nkey back\nwhat\n")
    check(r.code == 2 and r.out == "" and "line 5" in r.err, "late mistake", r.context())
    # What is well-formed: decimals either side, signs on coordinates, tabs, CRLF, spaces
    # in a screenshot's file name.
    r = ok("wait .5\r\nwait 1.\r\n\ttap\t-1.5  +2\r\ndown 0 0\nup 0 0\nshot my shot.PNG\n"
           "key back\n")
    check(r.of("end") and r.of("end")[0]["t"] == 1.5, "well-formed lines", r.context())


def case_script_bounds():
    # A script of the most bytes, its lines of the most bytes, runs; a byte more of either is
    # refused before anything runs, and so is what has no end, from a file or from stdin.
    head = "wait 0.1\ndump\n"
    lines = ((1 << 20) - len(head)) // 4097  # comment lines of the most bytes, with their ends
    full = head + ("#" * 4096 + "\n") * lines
    full += "\n" * ((1 << 20) - len(full))
    check(len(full) == 1 << 20, "fixture of the bound")
    r = ok(full)
    check([d["t"] for d in r.dumps()] == [0.1], "a script of the most bytes runs", r.context())
    r = ok("wait 0.1" + " " * 4088 + "\r\ndump\n")
    check(len(r.dumps()) == 1, "a line of the most bytes runs", r.context())
    line_words = "longer than the 4096 bytes a line may hold"
    size_words = "the script is longer than the 1 MiB a script may hold"
    for what, script, stdin, words in (
            ("a byte over the script", full + "\n", None, size_words),
            ("a byte over a line", "wait 0.1" + " " * 4089 + "\ndump\n", None, line_words),
            ("stdin over a line", None, "dump" + " " * 5000, line_words),
            ("stdin over the script", None, "wait 0\n" * (150000 + 1), size_words)):
        r = run(script, stdin=stdin)
        check(r.code == 2 and r.out == "" and words in r.err, f"{what}: refused", r.context())
        check(r.err.count("\n") == 1, f"{what}: one line of message", r.context())
    r = run(script_path="/dev/zero")
    check(r.code == 2 and r.out == "" and "script line 1:" in r.err and line_words in r.err,
          "/dev/zero refused", r.context())
    check(len(r.err) < 800, "/dev/zero: a short message", r.context())
    # An input that never ends ('yes' into a pipe) is refused at the bound, not read on.
    yes = subprocess.Popen(["yes", "wait 0"], stdout=subprocess.PIPE)
    try:
        p = subprocess.run([EXE, "--headless", "--no-java"], stdin=yes.stdout,
                           capture_output=True, timeout=60)
    finally:
        yes.kill()
        yes.wait()
        yes.stdout.close()
    check(p.returncode == 2 and p.stdout == b"" and size_words in p.stderr.decode(),
          "an endless stdin refused", f"exit {p.returncode}: {p.stderr.decode()[:500]}")


def case_launch_order():
    r = ok("")
    steps = ["engineAppMain without Java", "context attributes", "launch finished", "scene"]
    seen = [l["text"] if l["type"] == "log" else l["type"] for l in r.lines
            if l["type"] == "scene" or l.get("text") in steps]
    check(seen == steps, "start-up entry, context attributes, launch, first scene", r.context())
    main = r.logs("main")
    check(len(main) == 1 and main[0]["priority"] == 3, "one start-up line at debug", r.context())
    scene = r.of("scene")
    check(scene == [{"t": 0, "type": "scene", "screen": "TestLayer", "transition": "none",
                     "duration": 0}], "the first scene, at t = 0", r.context())
    check(all(l["t"] == 0 for l in r.lines), "everything at launch is at t = 0", r.context())
    # This build has no window: without --headless it says so and runs headless all the same.
    w = run("wait 0.5\ndump\n", headless=False)
    check(w.code == 0 and "no window" in w.err and [d["t"] for d in w.dumps()] == [0.5],
          "fallback to headless", w.context())


def case_lifecycle():
    r = ok("wait 1\ndump\nbackground\nwait 1\ndump\nforeground\nwait 1\ndump\n")
    d = r.dumps()
    check([x["t"] for x in d] == [1, 2, 3], "dump times", r.context())
    xs = [child(layer_of(x), 1)["position"][0] for x in d]
    check(xs == [200, 200, 300], f"the move freezes in the background and goes on: {xs}",
          r.context())
    check([x["engine"]["running"] for x in d] == [True, False, True], "running flag",
          r.context())
    check([(l["t"], l["text"]) for l in r.logs("test") if l["text"] in
           ("background", "foreground")] == [(1, "background"), (2, "foreground")],
          "lifecycle calls", r.context())


def case_touch_routing():
    r = ok("tap 270 800\n"      # the ok button: the menu alone takes it
           "tap 50 400\n"       # elsewhere: the fixed-priority listener
           "down 270 800\ndump\nup 270 800\ndump\n"
           "tap 270 830\n"      # the button's top edge counts as inside
           "down 270 800\nup 50 400\n"  # released outside: no press
           "tap 270 831\n"      # just above it: the listener
           "dump\n")
    sounds = r.of("sound")
    check(len(sounds) == 3, f"three presses, {len(sounds)} sounds", r.context())
    check(all(s == {"t": 0, "type": "sound", "path": "test/click.wav", "loop": False,
                    "pitch": 1, "pan": 0, "gain": 1} for s in sounds), "sound fields",
          r.context())
    check([v["seconds"] for v in r.of("vibrate")] == [0.5] * 3, "vibrations", r.context())
    touches = [t for t in r.texts() if t.startswith("touch at")]
    check(touches == ["touch at 50 400", "touch at 270 831"], f"listener saw {touches}",
          r.context())
    pressed, released, last = r.dumps()
    ok_button = lambda d: child(child(layer_of(d), 5), 10)
    check(ok_button(pressed)["image"] == "test/button_down.png", "held: pressed picture")
    check(ok_button(released)["image"] == "test/button.png", "released: normal picture")
    fields = layer_of(last)["fields"]
    check(fields["clicks"] == 3 and fields["touches"] == 2 and fields["lit"] is True and
          fields["last"] == [270, 831], f"fields {fields}", r.context())


def case_back_key():
    r = ok("wait 0.5\nkey back\nwait 1\ndump\n")
    check(r.lines[-1] == {"t": 0.5, "type": "end"}, "end is the last line", r.context())
    check(len(r.of("end")) == 1 and not r.dumps(), "nothing after the end", r.context())


def case_end_inside_frame():
    # The bottom strip asks for the end half a second later, from an action.
    r = ok("tap 270 50\nwait 10\ndump\n")
    check(r.lines[-1] == {"t": 0.5, "type": "end"}, "the run stops in the frame of the end",
          r.context())
    check(not r.dumps(), "no command after the end runs", r.context())


def case_dump():
    r = ok("dump\ntap 270 800\ndump\n")
    before, after = r.dumps()
    check("shared" not in before, "no shared record before it exists", r.context())
    check(after["shared"] == {"clicks": 1, "winSize": [540, 960]}, "shared record",
          r.context())
    # The test pictures are made at 1x only: the 1080 x 1920 screen asks for 2x and gets the
    # nearest there is.
    check(before["engine"] == {"listeners": 3, "running": True, "density": 1},
          "menu, key and touch listeners, density", r.context())
    for node in walk(before["scene"]):
        for key, kind in (("position", list), ("anchor", list), ("scale", list),
                          ("children", list), ("visible", bool), ("opacity", int)):
            check(isinstance(node.get(key), kind), f"{node['kind']}: {key}", str(node))
        for key in ("position", "anchor", "scale"):
            check(len(node[key]) == 2, f"{key} is [x, y]")
        check(isinstance(node.get("rotation"), (int, float)), "rotation")
        check(node["kind"] in ("scene", "layer", "sprite", "menu", "button", "node"), "kind")
    layer = layer_of(before)
    check("tag" not in layer and "tag" not in before["scene"], "no tag: the key is left out")
    check(layer["kind"] == "layer" and layer["class"] == "TestLayer", "the screen layer")
    check(layer["fields"] == {"generation": 1, "touches": 0, "clicks": 0, "lit": False,
                              "last": [0, 0], "dice": layer["fields"]["dice"],
                              "winHeight": 960, "order": [3, 1, 2]},
          f"fields {layer['fields']}")
    check([c.get("tag") for c in layer["children"]] == [1, 2, 5], "children in drawing order")
    mover, missing, menu = layer["children"]
    check(mover["kind"] == "sprite" and mover["texture"] == "test/dot.png" and
          mover["rect"] == [0, 0, 20, 20] and mover["anchor"] == [0.5, 0.5], f"sprite {mover}")
    check(missing["texture"] == "test/missing.png" and missing["rect"] == [0, 0, 100, 100] and
          missing["position"] == [400, 200], f"placeholder sprite {missing}")
    complaints = [l for l in r.logs() if "test/missing.png" in l["text"]]
    check(len(complaints) == 1, "one log line for the missing picture", r.context())
    check(menu["kind"] == "menu" and menu["enabled"] is True, "menu")
    buttons = menu["children"]
    check([(b["kind"], b["tag"], b["image"], b["enabled"], b["position"]) for b in buttons] ==
          [("button", 10, "test/button.png", True, [270, 800]),
           ("button", 11, "test/button.png", True, [270, 680])], f"buttons {buttons}")
    check(layer_of(after)["fields"]["clicks"] == 1, "fields follow the game")


def case_transition_dump():
    r = ok("tap 270 680\nwait 0.1\ndump\nwait 1\ndump\n")
    scenes = r.of("scene")
    check(len(scenes) == 2 and scenes[1] == {"t": 0.016667, "type": "scene",
                                             "screen": "TestLayer", "transition": "fade",
                                             "duration": 1},
          "the fade is announced as it takes effect, before the first update", r.context())
    during, later = r.dumps()
    check(layer_of(during)["fields"]["generation"] == 2, "a dump in the fade shows the "
          "incoming scene", r.context())
    check(layer_of(later)["fields"]["generation"] == 2, "after the fade", r.context())


def case_java():
    r = ok("tap 270 800\n", java=True)
    check(r.texts("main") == ["engineAppMain with Java"], "the entry gets an environment",
          r.context())
    check(r.of("java") == [{"t": 0, "type": "java", "class": "org/partygame/app/AppActivity",
                            "method": "showAd", "signature": "()V", "ok": True}],
          "the Java call succeeds", r.context())
    r = ok("tap 270 800\n")
    check(r.texts("main") == ["engineAppMain without Java"], "no environment", r.context())
    java = r.of("java")
    check(len(java) == 1 and java[0]["ok"] is False and java[0]["method"] == "showAd",
          "--no-java: the lookup fails", r.context())


def case_script_from_stdin():
    for args in ([], ["--script", "-"], ["--script=-"]):
        r = run(None, args=args, stdin="wait 0.5\r\ndump\r\n")
        check(r.code == 0 and [d["t"] for d in r.dumps()] == [0.5],
              f"{args}: script from standard input", r.context())
    r = run(None, stdin="wait 0.5\nnonsense\n")
    check(r.code == 2 and "line 2" in r.err and r.out == "", "stdin: bad line", r.context())


def case_screen_and_assets():
    for screen, height in (("1080x2400", 1200), ("768x1024", 720), ("720x1280", 960)):
        r = ok("dump\n", args=["--screen", screen])
        check(layer_of(r.dumps()[0])["fields"]["winHeight"] == height,
              f"{screen}: window height", r.context())
    # The default root is the folder res beside the executable: the test's own pictures.
    r = ok("dump\n")
    check(child(layer_of(r.dumps()[0]), 1)["rect"] == [0, 0, 20, 20], "default resources")
    empty = os.path.join(TMP, "empty-assets")
    os.makedirs(empty, exist_ok=True)
    r = ok("dump\ntap 270 800\n", args=["--assets", empty])
    check(child(layer_of(r.dumps()[0]), 1)["rect"] == [0, 0, 100, 100], "--assets is used")
    check(any("test/dot.png" in l["text"] for l in r.logs()), "missing picture logged")
    check(len(r.of("sound")) == 1 and any("test/click.wav" in l["text"] for l in r.logs()),
          "a missing sound is logged and still reported", r.context())


def case_number_and_text_format():
    r = ok("wait 0.0166\ndump\nwait 0.025\ntap 270 800\n")
    escapes = [t for t in r.texts() if t.startswith("escapes")]
    check(escapes == ['escapes: "q" \\ \t \x01 caf\u00e9 \ufffd end'], f"escapes {escapes}",
          r.context())
    raw = r.out.splitlines()
    esc_line = next(l for l in raw if '"escapes' in l)
    check('\\u0001' in esc_line and '\\t' in esc_line and 'caf\u00e9' in esc_line,
          "control characters escaped, non-ASCII passed through", esc_line)
    dump_line = next(l for l in raw if '"type":"dump"' in l)
    check(dump_line.startswith('{"t":0.016667,'), "t to 6 decimals", dump_line)
    check('"position":[270,800]' in dump_line, "integers print without a point", dump_line)
    mover = child(layer_of(r.dumps()[0]), 1)
    check(mover["position"] == [101.667, 500], f"6 significant digits: {mover['position']}")
    check(r.of("sound")[0]["t"] == 0.05, "2 frames more: round(1.5) = 2", r.context())
    check(any(l.startswith('{"t":0.05,"type":"sound"') for l in raw), "trailing zeros trimmed")
    for line in raw:
        for num in re.findall(r'(?<![\w."])-?\d+\.\d+(?:[eE][-+]?\d+)?', line):
            check(not num.split("e")[0].endswith("0"), f"trailing zero in {num}", line)
        check("NaN" not in line and "Infinity" not in line, "no NaN", line)


def case_shot_headless():
    target = os.path.join(TMP, "out.png")
    r = ok(f"shot {target}\nwait 0.1\ndump\n")
    lines = [l for l in r.logs() if "not supported on this platform" in l["text"]]
    check(len(lines) == 1 and target in lines[0]["text"], "one line says it cannot",
          r.context())
    check(len(r.dumps()) == 1 and not os.path.exists(target), "and the run goes on")


def case_determinism():
    script = ("wait 0.3\ntap 270 800\ntap 100 300\ndown 270 680\nwait 0.2\nup 270 680\n"
              "wait 0.5\ndump\nbackground\nwait 0.2\nforeground\nwait 1\ndump\n")
    a = ok(script, java=True, seed="42")
    b = ok(script, java=True, seed="42")
    check(a.out == b.out and len(a.lines) > 10, "same seed and script, same output",
          a.out + "\n---\n" + b.out)
    c = ok(script, java=True, seed="43")
    dice = lambda r: layer_of(r.dumps()[0])["fields"]["dice"]
    check(dice(a) != dice(c), "the seed reaches the random source")


def case_partygame_options():
    # The game's own executable: what needs no game to run (nothing runs before these).
    p = subprocess.run([EXE, "--help"], capture_output=True, timeout=30)
    check(p.returncode == 0 and p.stdout.decode().startswith("usage:"), "--help")
    for args, stdin in ((["--headless", "--bogus"], ""), (["--headless"], "wait 1\nfly\n")):
        p = subprocess.run([EXE] + args, input=stdin.encode(), capture_output=True, timeout=30)
        check(p.returncode == 2 and p.stdout == b"", f"{args}: refused before running")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    name = sys.argv[2]
    try:
        CASES[name]()
    except Failure as e:
        print(f"FAILED {name}: {e}")
        sys.exit(1)
    finally:
        shutil.rmtree(TMP, ignore_errors=True)
    print(f"passed {name}")
