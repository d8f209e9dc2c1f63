#!/usr/bin/env bash
# Runs a Windows GUI test program at another DPI: sets Wine's LogPixels (read
# when a program starts) in the prefix of the environment for the run, and
# puts the old value back after. CTest runs it alone, since every program of
# the prefix sees the setting meanwhile.
#
# Usage: dpi.sh DPI PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
dpi=$1
shift
key='HKCU\Control Panel\Desktop'
old=$(wine reg query "$key" /v LogPixels 2>/dev/null </dev/null | sed -n 's/.*REG_DWORD\s*0x\([0-9a-fA-F]*\).*/\1/p' || true)
restore() {
  if [ -n "$old" ]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((16#$old))" /f >/dev/null 2>&1 </dev/null
  else
    wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1 </dev/null || true
  fi
}
trap restore EXIT
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null </dev/null
VELMORA_EXPECT_DPI=$dpi wine "$@"
