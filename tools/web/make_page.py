#!/usr/bin/env python3
"""Puts the browser build together in one folder that any static server can serve:

  index.html                 the page, with its first act (page/first.js: BUILD, and the
                             program asked for at once) and its loader (page/boot.js)
                             written into it, named as the game says
  decoder.js                 the loader's picture decoder, a worker (from page/)
  partygame.js, .wasm        the game, as emscripten linked it
  res/...                    the pictures and sounds of the native build (the pictures at
                             the densities a browser takes, see docs/PERFORMANCE.md)
  files.json                 every file the game reads, with its size and when it is needed
                             (its group: the page fetches one group after the other), which
                             screens wait for which groups, the Java methods the page stands
                             in for, and the stage-and-density rule (stage_rule.wasm, beside
                             the game's module) that the page's first guess runs
  manifest.webmanifest       name, icons, portrait, fullscreen, theme colour
  icons/                     made from the game's own art
  sw.js                      the service worker, with the list of every file to keep
  *.br, *.gz                 compressed copies beside each file that compresses (compress())

What is the game's own comes from its description (--game, game/web/page.json); see
load_game for what each entry means.

usage: make_page.py --game FILE --wasm DIR --res DIR --assets DIR --out DIR
                    [--pngdiff EXE [--cache DIR]]
       make_page.py --stamp DIR     (the version of a folder whose files were changed by hand)
"""
import argparse
import base64
import concurrent.futures
import gzip
import hashlib
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# A picture is fetched as its palette copy (pngquant) where that looks the same: 99.9 % of
# the colour and alpha levels within LOOK_P999 of the picture's, the mean within LOOK_MEAN.
LOOK_P999 = 4
LOOK_MEAN = 0.5
# Elsewhere it is the same picture packed tighter (optipng, lossless).
PNGQUANT = ("pngquant", "--quality=80-100", "--speed=3", "--strip", "--force")
OPTIPNG = ("optipng", "-quiet", "-o2", "-strip", "all")
# The densities a browser is offered: a canvas is seldom wide enough to ask for 3x, whose
# pictures would also take more memory at once than a page has (docs/PERFORMANCE.md).
DENSITIES = ("1x", "2x")
DENSITY = re.compile(r"([1-9])x")
# What the page's host can do for a Java method of the app (boot.js's hostCall).
HOST_DOES = ("showBanner", "hideBanner")
COLOUR = re.compile(r"#[0-9a-fA-F]{6}")


def load_game(path):
    """The game's description of itself for the page, checked. Its entries:

      name, shortName        the page's title and the home screen's name for it
      description            the manifest's line about the game
      pageDescription        the page's own description, for search engines and shared links
      themeColour            the browser's bar and the icons' ground ("#rrggbb")
      backgroundColour       the splash screen of an installed page ("#rrggbb")
      icon                   the art the icons are made of, under the assets' pictures/
      designWidth            the width of the game's design in design pixels, which the
                             page's first guess of the pictures' density takes (the game's
                             own, engineAppDesignSize, decides once it runs)
      loadGroups             the order the page fetches the files in, one group after the
                             other, the first before the first screen shows; an entry ending
                             in "/" is a folder of pictures, any other a file; files in no
                             group come last
      inputWaitsFor          screen (its layer's class) -> the last group input there waits
                             for; on any other screen input waits for every file
      java                   the app's Java class ("class", slash-separated) and the static
                             methods the page stands in for: each one's name, signature and
                             what the page does for it (one of HOST_DOES)
    """
    def bad(why):
        sys.exit(f"make_page: {path}: {why}")
    try:
        with open(path) as f:
            game = json.load(f)
    except (OSError, ValueError) as e:
        bad(f"cannot be read ({e})")
    if not isinstance(game, dict):
        bad("is not an object")
    for key in ("name", "shortName", "description", "pageDescription", "icon"):
        if not isinstance(game.get(key), str) or not game[key]:
            bad(f"{key} is not a text")
    for key in ("themeColour", "backgroundColour"):
        if not isinstance(game.get(key), str) or not COLOUR.fullmatch(game[key]):
            bad(f"{key} is not a colour #rrggbb")
    if not isinstance(game.get("designWidth"), (int, float)) or not game["designWidth"] > 0:
        bad("designWidth is not a positive number")
    groups = game.get("loadGroups")
    if not isinstance(groups, list) or not all(
            isinstance(g, list) and all(isinstance(e, str) and e for e in g) for g in groups):
        bad("loadGroups is not a list of lists of paths")
    waits = game.get("inputWaitsFor")
    if not isinstance(waits, dict) or not all(
            isinstance(v, int) and 0 <= v <= len(groups) for v in waits.values()):
        bad("inputWaitsFor is not an object of screens to group numbers")
    java = game.get("java")
    if not isinstance(java, dict) or not isinstance(java.get("class"), str) or \
            not isinstance(java.get("methods"), list):
        bad("java has no class and methods")
    for m in java["methods"]:
        if not isinstance(m, dict) or not all(isinstance(m.get(k), str) for k in ("name", "signature")):
            bad("a Java method has no name and signature")
        if m.get("does") not in HOST_DOES:
            bad(f"Java method {m['name']}: does is not one of {', '.join(HOST_DOES)}")
    return game


def copy(src, dst):
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    shutil.copyfile(src, dst)


def group_of(rel_in_res, groups):
    """The fetch group of a file, by its path under res/ ("2x/main/main.png")."""
    parts = rel_in_res.split("/")
    name = "/".join(parts[1:]) if DENSITY.fullmatch(parts[0]) else rel_in_res
    for g, entries in enumerate(groups):
        for e in entries:
            if (e.endswith("/") and name.startswith(e)) or name == e:
                return g
    return len(groups)


def smaller_picture(src, dst, pngdiff, cache):
    """Writes the picture to dst: its palette copy where that looks the same, else the
    picture packed tighter, else the picture itself. Returns the palette copy's look."""
    with open(src, "rb") as f:
        key = hashlib.sha256(f.read() + repr((PNGQUANT, OPTIPNG, LOOK_P999, LOOK_MEAN)).encode()).hexdigest()
    cached = os.path.join(cache, key[:32])
    if os.path.exists(cached + ".json"):
        with open(cached + ".json") as f:
            look = json.load(f)
        copy(cached + ".png" if os.path.exists(cached + ".png") else src, dst)
        return look
    os.makedirs(cache, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        small = os.path.join(tmp, "small.png")
        # pngquant exits 99 when no palette reaches its quality floor.
        r = subprocess.run([*PNGQUANT, "--output", small, src], capture_output=True)
        look = {"kept": False}
        if r.returncode == 0 and os.path.getsize(small) < os.path.getsize(src):
            d = subprocess.run([pngdiff, src, small], capture_output=True, text=True, check=True)
            look = json.loads(d.stdout)
            look["kept"] = look["p999"] <= LOOK_P999 and look["mean"] <= LOOK_MEAN
        if not look["kept"]:
            packed = os.path.join(tmp, "packed.png")
            shutil.copyfile(src, packed)
            subprocess.run([*OPTIPNG, packed], check=True)
            if os.path.getsize(packed) < os.path.getsize(src):
                shutil.copyfile(packed, small)
                look["lossless"] = True
        if look["kept"] or look.get("lossless"):
            shutil.copyfile(small, cached + ".png")
        with open(cached + ".json", "w") as f:
            json.dump(look, f)
    copy(cached + ".png" if os.path.exists(cached + ".png") else src, dst)
    return look


def make_icons(assets, out, game):
    art_path = os.path.join(assets, "pictures", game["icon"])
    if not os.path.exists(art_path):
        sys.exit(f"make_page: icon art {art_path} is missing")
    with open(art_path) as f:
        art = f.read()
    # The art's own drawing goes inside the icon as a nested <svg>, so it stays vector at
    # every size.
    tag = re.search(r"<svg\b[^>]*>", art)
    box = re.search(r'viewBox="([^"]+)"', tag.group(0)) if tag else None
    if not box:
        sys.exit(f"make_page: {art_path} has no <svg viewBox>")
    body = art[tag.end():art.rindex("</svg>")]
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)

    def draw(name, size, corner):
        # The art sits inside the middle 60 %, which a maskable icon's mask never cuts.
        inner = int(size * 0.6)
        at = (size - inner) // 2
        wrapper = (
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}">'
            f'<rect width="{size}" height="{size}" rx="{corner}" fill="{game["themeColour"]}"/>'
            f'<svg x="{at}" y="{at}" width="{inner}" height="{inner}" viewBox="{box.group(1)}" '
            f'preserveAspectRatio="xMidYMid meet">{body}</svg></svg>'
        )
        subprocess.run(["rsvg-convert", "--format=png", "--output", os.path.join(out, name)],
                       input=wrapper.encode(), check=True)

    icons = []
    for size, purpose in ((192, "any"), (512, "any"), (512, "maskable")):
        name = f"icons/icon-{size}{'-maskable' if purpose == 'maskable' else ''}.png"
        draw(name, size, 0 if purpose == "maskable" else size // 6)
        icons.append({"src": name, "sizes": f"{size}x{size}", "type": "image/png",
                      "purpose": purpose})
    # iOS's home screen takes a square of 180 pixels and rounds its corners itself: a
    # transparent corner would be black there.
    draw("icons/apple-touch-icon.png", 180, 0)
    return icons


def short_hash(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


# The files the page asks for under their content's hash ("partygame.wasm?v=HASH"): the
# game's script and program, the list, the picture decoder. Whatever a host or a proxy
# caches, a script of one build is never run beside a program or a list of another. The page
# itself, which names them, is revalidated at every launch.
BUILD_LINE = re.compile(r"const BUILD = (__BUILD__|\{.*\});")
# The page's scripts, written into it: each would be a round trip of its own.
INLINE = ("first.js", "boot.js")
# What of the list travels in the page: all the loader needs before it can ask for the
# first group's files (the title's pictures), so that it asks for them at once.
FIRST_KEYS = ("densities", "groups", "inputWaitsFor", "java", "stage")


def inline_scripts(page):
    """The page with its scripts (INLINE, from page/) written into it in place of their
    <script src>: the page's own answer is then all they wait for."""
    for name in INLINE:
        tag = f'<script src="{name}"></script>'
        if page.count(tag) != 1:
            sys.exit(f"make_page: the page has no one {tag}")
        with open(os.path.join(HERE, "page", name)) as f:
            code = f.read()
        if "</script" in code.lower():
            sys.exit(f"make_page: {name} holds '</script', which would end it inside the page")
        page = page.replace(tag, "<script>\n" + code + "</script>")
    return page


def name_versions(out, listing):
    """Writes BUILD into the page's first act: the hashed names and sizes of the script,
    the program and the list (and the bytes a compressing host sends of the script and the
    program: `sent`), and what the loader needs of the list to ask for the title's pictures
    (FIRST_KEYS, and the first group's files with their sizes at each density). Returns
    {path: the address it is asked for under}."""
    names = {}
    build = {}
    for key, name in (("js", "partygame.js"), ("wasm", "partygame.wasm"), ("list", "files.json"),
                      ("decoder", "decoder.js")):
        path = os.path.join(out, name)
        names[name] = f"{name}?v={short_hash(path)}"
        build[key] = {"url": names[name], "size": os.path.getsize(path)}
        if key in ("js", "wasm"):
            with open(path, "rb") as f:
                build[key]["sent"] = len(brotli(f.read()))
    build["first"] = {k: listing[k] for k in FIRST_KEYS if k in listing}
    build["first"]["files"] = [e for e in listing["files"] if e["group"] == 0]
    index = os.path.join(out, "index.html")
    with open(index) as f:
        page = f.read()
    if not BUILD_LINE.search(page):
        sys.exit(f"make_page: {index} has no 'const BUILD = __BUILD__;' (its loader, page/boot.js)")
    # Inside a <script>, no "</script" or "<!--" may appear: every "<" of the JSON (only ever
    # in its strings) is written as its escape.
    text = json.dumps(build, separators=(",", ":")).replace("<", "\\u003c")
    page = BUILD_LINE.sub(lambda _: "const BUILD = " + text + ";", page, count=1)
    with open(index, "w") as f:
        f.write(page)
    return names


def stamp(out):
    """Writes sw.js with the version: every file's path, density and content hash. The
    worker keeps a file whose hash it already has and fetches the others, so an update moves
    only what changed; the version is the hash of that list, so any changed file changes
    sw.js, which is what a browser compares to find an update. The sizes in files.json are
    brought up to date first, since files.json is one of the files."""
    with open(os.path.join(out, "files.json")) as f:
        listing = json.load(f)
    for entry in listing["files"]:
        entry["size"] = os.path.getsize(os.path.join(out, "res", entry["path"]))
    with open(os.path.join(out, "files.json"), "w") as f:
        json.dump(listing, f, indent=0)
    versioned = name_versions(out, listing)

    # A picture of another density than the device's is never read there, so each entry says
    # its density (0: every device keeps it). The page is kept as its folder's address, the
    # one a player opens.
    kept = []
    for root, _, names in sorted(os.walk(out)):
        for n in sorted(names):
            rel = os.path.relpath(os.path.join(root, n), out).replace(os.sep, "/")
            if rel == "sw.js" or compressed_copy(os.path.join(root, n)):
                continue
            parts = rel.split("/")
            density = DENSITY.fullmatch(parts[1]) if parts[0] == "res" and len(parts) > 2 else None
            with open(os.path.join(root, n), "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            kept.append(["./" if rel == "index.html" else rel,
                         int(density.group(1)) if density else 0, digest])
    kept.sort()
    with open(os.path.join(HERE, "page", "sw.js")) as f:
        sw = f.read()
    # The worker's own code is part of the version, so a new worker never writes into the
    # cache that the running one reads.
    version = hashlib.sha256(sw.encode() + json.dumps(kept).encode()).hexdigest()[:16]
    sw = sw.replace("__VERSION__", version).replace(
        "__FILES__", "[\n  " + ",\n  ".join(json.dumps(k) for k in kept) + "\n]").replace(
        "__VERSIONED__", json.dumps(versioned))
    with open(os.path.join(out, "sw.js"), "w") as f:
        f.write(sw)
    return kept


# The compressed copies a static host sends as they are (nginx's gzip_static and
# brotli_static, Caddy's precompressed, most CDNs, serve.mjs): brotli at its best level with
# the largest window a browser decodes (2^24 - 16 bytes; brotli's large-window form is not
# HTTP's), gzip at its best. A file gets them where gzip saves at least COMPRESS_GAIN of it:
# the pictures and the MP3s are packed already and gain nothing.
COPIES = (".br", ".gz")
COMPRESS_GAIN = 0.1
BROTLI = ("brotli", "--quality=11", "--lgwin=24", "--stdout", "-")


def brotli(data):
    try:
        return subprocess.run(BROTLI, input=data, capture_output=True, check=True).stdout
    except FileNotFoundError:
        sys.exit("make_page: brotli is missing (Debian's package brotli)")


def compressed_copy(path):
    suffix = next((c for c in COPIES if path.endswith(c)), None)
    return suffix is not None and os.path.isfile(path[:-len(suffix)])


def compress(out):
    """Writes FILE.br and FILE.gz beside every file of out that compresses, after removing
    every copy there was (a file edited by hand has none until this runs again). Returns
    the files that have them."""
    files = []
    for root, _, names in os.walk(out):
        for n in names:
            path = os.path.join(root, n)
            if compressed_copy(path):
                os.remove(path)
            elif not path.endswith(COPIES):
                files.append(path)

    def one(path):
        with open(path, "rb") as f:
            data = f.read()
        gz = gzip.compress(data, compresslevel=9, mtime=0)
        if len(gz) > len(data) * (1 - COMPRESS_GAIN):
            return None
        br = brotli(data)
        for suffix, body in ((".gz", gz), (".br", br)):
            with open(path + suffix, "wb") as f:
                f.write(body)
        return os.path.relpath(path, out).replace(os.sep, "/")

    with concurrent.futures.ThreadPoolExecutor(max(1, min(4, os.cpu_count() or 1))) as pool:
        return sorted(r for r in pool.map(one, sorted(files)) if r)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", help="the game's description of itself for the page (game/web/page.json)")
    ap.add_argument("--wasm", help="folder with partygame.js, partygame.wasm and stage_rule.wasm")
    ap.add_argument("--res", help="the native build's resource folder")
    ap.add_argument("--assets", help="the sources of the pictures")
    ap.add_argument("--out")
    ap.add_argument("--pngdiff", help="the pngdiff tool; without it the pictures are copied as built")
    ap.add_argument("--cache", help="where the smaller pictures are kept between runs")
    ap.add_argument("--stamp", metavar="DIR", help="only write the version of DIR's files")
    a = ap.parse_args()
    if a.stamp:
        kept = stamp(os.path.abspath(a.stamp))
        copies = compress(os.path.abspath(a.stamp))
        print(f"make_page: {a.stamp} stamped ({len(kept)} files, {len(copies)} of them compressed)")
        return
    if not (a.game and a.wasm and a.res and a.assets and a.out):
        ap.error("--game, --wasm, --res, --assets and --out are needed (or --stamp DIR)")
    game = load_game(a.game)
    rule_path = os.path.join(a.wasm, "stage_rule.wasm")
    if not os.path.exists(rule_path):
        sys.exit(f"make_page: {rule_path} is missing (the target stage_rule builds it)")
    with open(rule_path, "rb") as f:
        rule = base64.b64encode(f.read()).decode()

    out = os.path.abspath(a.out)
    a.cache = a.cache or os.path.join(a.wasm, "smaller-pictures")
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)

    copy(os.path.join(HERE, "page", "decoder.js"), os.path.join(out, "decoder.js"))
    with open(os.path.join(HERE, "page", "index.html")) as f:
        page = inline_scripts(f.read())
    for key, value in (("__NAME__", game["name"]), ("__SHORT_NAME__", game["shortName"]),
                       ("__PAGE_DESCRIPTION__", game["pageDescription"]),
                       ("__THEME_COLOUR__", game["themeColour"])):
        page = page.replace(key, html.escape(value))
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write(page)
    for f in ("partygame.js", "partygame.wasm"):
        copy(os.path.join(a.wasm, f), os.path.join(out, f))

    # Pictures come in one folder per density ("2x/main/main.png"); sounds in music/. A
    # device fetches the pictures of one density only, the one the engine asks for.
    files = []
    pictures = []
    for root, _, names in sorted(os.walk(a.res)):
        for n in sorted(names):
            src = os.path.join(root, n)
            rel = os.path.relpath(src, a.res).replace(os.sep, "/")
            parts = rel.split("/")
            density = DENSITY.fullmatch(parts[0])
            if density and parts[0] not in DENSITIES:
                continue
            if not density and parts[0] != "music":
                continue  # not a file the game reads
            dst = os.path.join(out, "res", rel)
            if density and n.endswith(".png") and a.pngdiff:
                pictures.append((src, dst))
            else:
                copy(src, dst)
            group = group_of(rel, game["loadGroups"])
            files.append({"path": rel, "density": int(density.group(1)) if density else 0,
                          "group": group, "first": group == 0})
    with concurrent.futures.ThreadPoolExecutor(max(1, min(4, os.cpu_count() or 1))) as pool:
        looks = list(pool.map(lambda p: smaller_picture(*p, a.pngdiff, a.cache), pictures))
    kept_small = [l for l in looks if l["kept"]]
    for f in files:
        f["size"] = os.path.getsize(os.path.join(out, "res", f["path"]))
    densities = sorted({f["density"] for f in files if f["density"]})
    if not densities:
        sys.exit(f"make_page: no pictures (1x/, 2x/, 3x/) in {a.res}")
    with open(os.path.join(out, "files.json"), "w") as f:
        json.dump({"densities": densities, "groups": len(game["loadGroups"]) + 1,
                   "inputWaitsFor": game["inputWaitsFor"],
                   "java": [{"class": game["java"]["class"], "name": m["name"],
                             "signature": m["signature"], "does": m["does"]}
                            for m in game["java"]["methods"]],
                   "stage": {"rule": rule, "designWidth": game["designWidth"]},
                   "files": files}, f, indent=0)

    icons = make_icons(a.assets, out, game)
    manifest = {
        "name": game["name"],
        "short_name": game["shortName"],
        "description": game["description"],
        "start_url": "./",
        "scope": "./",
        "id": "./",
        "display": "fullscreen",
        "display_override": ["fullscreen", "standalone"],
        "orientation": "portrait",
        "theme_color": game["themeColour"],
        "background_color": game["backgroundColour"],
        "icons": icons,
    }
    with open(os.path.join(out, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=2)

    kept = stamp(out)
    copies = compress(out)
    print(f"make_page: {out} ({len(files)} pictures and sounds, {len(kept)} files kept offline)")
    print(f"make_page: {len(copies)} files with compressed copies (.br, .gz): {', '.join(copies)}")
    if pictures:
        print(f"make_page: {len(kept_small)} of {len(pictures)} pictures fetched as palette copies, "
              f"{sum(1 for l in looks if l.get('lossless'))} packed tighter")


if __name__ == "__main__":
    main()
