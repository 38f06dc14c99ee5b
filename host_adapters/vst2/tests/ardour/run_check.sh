#!/usr/bin/env bash
# A real Linux VST 2 host, headless: Ardour's Lua session tool loads the
# module, processes a second of audio on the dummy backend, saves the
# session (our chunk inside), and a second Ardour process loads it again and
# reads the parameter back.
#   run_check.sh <module.so> <plug-in name> [parameter index value]
# Exit 77 (skipped) when Ardour is not installed.
set -euo pipefail
module=$1
name=$2
param=${3:-none}
value=${4:-0}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lua=$(command -v ardour7-lua || true)
scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ -z "$lua" ] || [ ! -x "$scanner" ]; then
  echo "Ardour 7 not installed; skipped"
  exit 77
fi
work=$(mktemp -d)
[ -n "${ZOV_KEEP_ARDOUR_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
# Everything Ardour keeps (scan log, scan cache, settings) stays in the
# work folder.
export HOME=$work
unset XDG_CACHE_HOME XDG_CONFIG_HOME
mkdir -p "$work/vst"
cp "$module" "$work/vst/"
# Ardour compares the cache's time stamp (whole seconds) with the module's:
# a module younger than its cache within the same second counts as changed.
touch -d "2020-01-01 00:00:00" "$work/vst/$(basename "$module")"
export LXVST_PATH=$work/vst
# Ardour lists a VST 2 plug-in only when its scan log knows the file and
# the scanner has indexed it: start Ardour once, then scan.
timeout 60 "$lua" "$here/discover.lua" > "$work/discover.txt" 2>&1
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -q "$work/vst/$(basename "$module")"

# luasession hangs at exit when one process closes and re-loads a session
# (Ardour's process threads, with its own plug-ins too), so two processes.
timeout 120 "$lua" "$here/create_session.lua" "$name" "$work/session" "$param" "$value" | tee "$work/create.txt"
grep -q "ZOV-CREATE-OK" "$work/create.txt"
grep -q "^rolled [1-9]" "$work/create.txt"
grep -q "<chunk" "$work/session/zov.ardour"
timeout 120 "$lua" "$here/reload_session.lua" "$work/session" "$param" | tee "$work/reload.txt"
grep -q "ZOV-RELOAD-OK" "$work/reload.txt"
grep -q "^plugin $name" "$work/reload.txt"
grep -q "^rolled [1-9]" "$work/reload.txt"
if [ "$param" != none ]; then
  grep -q "^param $value\$" "$work/reload.txt" || { echo "parameter not restored"; exit 1; }
fi
echo "Ardour loaded, processed and restored $name"
