#!/usr/bin/env bash
# The bundled example's program image and expected listing are what
# examples/tokenise.py makes from examples/DEMO.txt.
# Usage: example_in_sync.sh SOURCE_DIR
set -euo pipefail
examples="$1/examples"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
python3 "$examples/tokenise.py" "$examples/DEMO.txt" "$WORK/DEMO.BAS"
python3 "$examples/tokenise.py" --listing "$WORK/DEMO.BAS" "$WORK/DEMO.expected.axl"
cmp "$WORK/DEMO.BAS" "$examples/DEMO.BAS"
cmp "$WORK/DEMO.expected.axl" "$examples/DEMO.expected.axl"
echo "ok: the example matches its source"
