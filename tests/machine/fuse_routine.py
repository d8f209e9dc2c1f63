#!/usr/bin/env python3
"""The display routine in Fuse: snapshots made by dapplework-cli from a
picture, run in fuse-sdl under a private Xvfb, must show exactly the run's own
preview BMP, and go on showing it.

    fuse_routine.py CLI PICTURE [MACHINE:CELL ...]

Each case (default 48k:8x2, 128k:8x2 and 48k:8x1) converts PICTURE with --fit cover
to z80 and bmp, starts Fuse on the snapshot, takes a screenshot, decodes each
pixel's colour number and BRIGHT and compares them with the preview's, then
takes a second screenshot some frames later that must be the same. Exit 77
(a skip for CTest) with the reason when Fuse, Xvfb, ImageMagick or the free
ROMs are missing.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
ROMS = "/usr/share/spectrum-roms"
# Fuse's ROM options: without them it stops on a "48.rom not found" box. The
# 128K models boot their ROM 0 (the menu) from the stub, and BASIC from
# OpenSE; the snapshot's machine then overrides --machine.
ROM_OPTIONS = {
    "48k": ["--machine", "48", "--rom-48", f"{ROMS}/opense.rom"],
    "128k": ["--machine", "128", "--rom-128-0", f"{ROMS}/opense-stub.rom", "--rom-128-1", f"{ROMS}/opense.rom"],
    "plus2a": [
        "--machine", "plus2a",
        "--rom-plus2a-0", f"{ROMS}/opense-stub.rom", "--rom-plus2a-1", f"{ROMS}/opense.rom",
        "--rom-plus2a-2", f"{ROMS}/opense-stub.rom", "--rom-plus2a-3", f"{ROMS}/opense.rom",
    ],
}
SCREEN_X, SCREEN_Y = 32, 24  # the Spectrum screen inside Fuse's 320 x 240 window
SETTLE_S = 2.5  # the snapshot loads and the routine runs some frames
LATER_S = 1.0  # the second screenshot: about 50 frames later


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def read_ppm(data):
    """(width, height, rows of (r, g, b)) of a binary PPM (P6, maxval 255)."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at : at + 1].isspace():
            at += 1
        if data[at : at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit P6 PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1 :]
    return width, height, [
        [tuple(pixels[(y * width + x) * 3 : (y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)
    ]


def read_bmp(path):
    """(width, height, rows of (r, g, b)) of a 24-bit BMP."""
    with open(path, "rb") as f:
        data = f.read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    if int.from_bytes(data[28:30], "little") != 24:
        raise ValueError(f"{path}: not a 24-bit BMP")
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        row_at = offset + (abs(height) - 1 - y if height > 0 else y) * stride
        rows.append([(data[row_at + x * 3 + 2], data[row_at + x * 3 + 1], data[row_at + x * 3]) for x in range(width)])
    return width, abs(height), rows


def colour(rgb):
    """The Spectrum colour number (G R B bits) and BRIGHT of an RGB pixel:
    Fuse draws 0xC0 normal and 0xFF bright (after its 16-bit depth, a little
    off), the preview 0xD7 and 0xFF, and gray levels. Black has no BRIGHT."""
    r, g, b = rgb
    number = (4 if g > 0x60 else 0) | (2 if r > 0x60 else 0) | (1 if b > 0x60 else 0)
    bright = number != 0 and max(r, g, b) > 0xF0
    return number, bright


def free_display():
    """Starts Xvfb on a display number no other server holds; returns (number, process)."""
    for _ in range(20):
        number = 100 + int.from_bytes(os.urandom(2), "little") % 800
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        server = subprocess.Popen(
            ["Xvfb", f":{number}", "-screen", "0", "640x480x16", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        for _ in range(50):
            if server.poll() is not None:
                break  # another server took the number
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                time.sleep(0.5)  # the socket is there before the server answers on it
                return number, server
            time.sleep(0.1)
        kill(server)
    fail("Xvfb did not start")


def kill(process):
    # Fuse answers SIGTERM with an "Exit Fuse?" box: only SIGKILL ends it.
    if process.poll() is None:
        process.send_signal(signal.SIGKILL)
    process.wait()


def screenshot(display, env):
    """The Spectrum screen's 256 x 192 pixels as rows of (r, g, b)."""
    shot = subprocess.run(
        ["import", "-display", f":{display}", "-window", "root", "-crop", "320x240+0+0", "-depth", "8", "ppm:-"],
        capture_output=True,
        env=env,
        timeout=20,
    )
    if shot.returncode != 0:
        raise RuntimeError(shot.stderr.decode(errors="replace").strip())
    width, height, rows = read_ppm(shot.stdout)
    if width < SCREEN_X + 256 or height < SCREEN_Y + 192:
        raise RuntimeError(f"a screenshot of {width} x {height}")
    return [row[SCREEN_X : SCREEN_X + 256] for row in rows[SCREEN_Y : SCREEN_Y + 192]]


def run_fuse(machine, snapshot, display, work):
    """Two screenshots of Fuse running snapshot, LATER_S apart. Fuse's start
    fails now and then ("error initialising"): up to three tries."""
    env = dict(os.environ, DISPLAY=f":{display}", SDL_AUDIODRIVER="dummy", HOME=work)
    error = ""
    for attempt in range(3):
        with open(os.path.join(work, f"fuse-{attempt}.log"), "w+") as log:
            fuse = subprocess.Popen(
                ["fuse-sdl", *ROM_OPTIONS[machine], "--no-sound", "--no-statusbar", "--no-autosave-settings",
                 "--snapshot", snapshot],
                stdout=log,
                stderr=log,
                env=env,
                cwd=work,
            )
            try:
                time.sleep(SETTLE_S)
                if fuse.poll() is None:
                    first = screenshot(display, env)
                    time.sleep(LATER_S)
                    second = screenshot(display, env)
                    if fuse.poll() is None:
                        return first, second
            finally:
                kill(fuse)
            log.seek(0)
            error = log.read().strip()
            time.sleep(1)
    fail(f"Fuse did not start on the {machine} in three tries: {error}")


def compare(case, preview, shown):
    wrong, first = 0, None
    cells = set()
    for y in range(192):
        for x in range(256):
            if colour(preview[y][x]) != colour(shown[y][x]):
                wrong += 1
                cells.add((y, x // 8))
                if first is None:
                    first = (x, y, colour(preview[y][x]), colour(shown[y][x]))
    if wrong:
        x, y, want, got = first
        return (
            f"{case}: {wrong} wrong pixels in {len(cells)} lines of cells; first at ({x}, {y}): "
            f"colour {got[0]} bright {got[1]} shown, colour {want[0]} bright {want[1]} in the preview"
        )
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    cli, picture = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    cases = sys.argv[3:] or ["48k:8x2", "128k:8x2", "48k:8x1"]
    for tool, package in (("fuse-sdl", "fuse-emulator-sdl"), ("Xvfb", "xvfb"), ("import", "imagemagick")):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed ({package}; scripts/setup installs it)")
    for rom in ("opense.rom", "opense-stub.rom"):
        if not os.path.exists(f"{ROMS}/{rom}"):
            skip(f"{ROMS}/{rom} is missing (opense-basic; scripts/setup installs it)")

    work = tempfile.mkdtemp(prefix="fuse_routine.")
    display, server = free_display()
    failures = []
    try:
        for case in cases:
            machine, cell = case.split(":")
            out = os.path.join(work, case.replace(":", "_"))
            convert = subprocess.run(
                [cli, "--palette", "spectrum", "--cell", cell, "--fit", "cover", "--machine", machine,
                 "--format", "z80,bmp", "-q", "-o", out, picture],
                capture_output=True,
                text=True,
            )
            if convert.returncode != 0:
                fail(f"{case}: dapplework-cli failed: {convert.stderr.strip()}")
            stem = os.path.splitext(os.path.basename(picture))[0]
            width, height, preview = read_bmp(os.path.join(out, f"{stem}_mlt.bmp"))
            if (width, height) != (256, 192):
                fail(f"{case}: a preview of {width} x {height}")
            first, second = run_fuse(machine, os.path.join(out, f"{stem}.z80"), display, work)
            wrong = compare(case, preview, first)
            if wrong:
                failures.append(wrong)
            elif first != second:
                failures.append(f"{case}: the picture changed between two screenshots {LATER_S} s apart")
            else:
                print(f"{case}: 0 wrong pixels of 256 x 192, the same {LATER_S} s later")
        if failures:
            fail("\n".join(failures))
    finally:
        kill(server)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
