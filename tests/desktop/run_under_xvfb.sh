#!/bin/sh
# Runs a command on a virtual X display with Mesa's software renderer and no sound card, as
# a machine without a monitor or GPU has. Exits 77 (skipped) only when Xvfb itself is missing.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "xvfb-run or Xvfb is not installed (Debian package xvfb): the window test is skipped"
  exit 77
fi
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy
# XVFB_SCREEN sets the virtual monitor's size (WxHxDEPTH).
exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1280x1024x24}" "$@"
