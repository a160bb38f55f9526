#!/usr/bin/env bash
# make-recordings.sh — regenerates the cockpit recordings of Orvik_Instr and Orvik_Engine
# (resources/<library>/<id>.wav) and checks every file it wrote.
#
#   tools/recordings/make-recordings.sh           install espeak-ng and sox if missing, make, check
#   tools/recordings/make-recordings.sh --check   only check the files as they are (needs python3)
#
# The recordings are committed; the build reads them as data and never runs this script. Run it
# after changing tools/recordings/recordings.py, listen to the result, and commit the .wav files
# together with the script.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
resources=$(cd "$here/../.." && pwd)/resources

if [ "${1:-}" = "--check" ]; then
  exec python3 "$here/recordings.py" check "$resources"
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--check]" >&2
  exit 2
fi

# The voice and the speaker shaping; the click, chime and brake need only python3.
bash "$here/../deps.sh" --only espeak-ng sox python3

python3 "$here/recordings.py" make "$resources"
python3 "$here/recordings.py" check "$resources"
