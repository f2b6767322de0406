#!/usr/bin/env bash
# Installs the Python package kolvarin into a fresh virtual environment and
# runs its tests against the library and the simulator of this build.
#
#   run.sh SOURCE_DIR WORK_DIR [pytest arguments...]
#
# SOURCE_DIR is the python/ folder of the source tree, WORK_DIR a folder of
# the build tree (the environment goes there).  The environment names what
# to test: KOLVARIN_LIBRARY, KOLVARIN_SIM, KOLVARIN_INCLUDE and
# KOLVARIN_EXAMPLES (python/tests/conftest.py).
#
# Uses Debian's python3 and its packages only (python3-venv, python3-pip,
# python3-setuptools, python3-wheel, python3-pytest; scripts/setup.sh
# installs them), and nothing from the network.  Without them the test is
# skipped: exit status 77.
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 SOURCE_DIR WORK_DIR [pytest arguments...]" >&2
  exit 2
fi
source_dir=$1
work_dir=$2
shift 2

python=/usr/bin/python3
if [[ ! -x $python ]]; then
  echo "run.sh: $python is missing; skipping the Python tests" >&2
  exit 77
fi
if ! missing=$("$python" - <<'EOF'
import importlib.util
names = ["venv", "pip", "setuptools", "wheel", "pytest"]
missing = [n for n in names if importlib.util.find_spec(n) is None]
print(" ".join(missing))
raise SystemExit(1 if missing else 0)
EOF
); then
  echo "run.sh: Debian's python3 lacks: $missing (bash scripts/setup.sh installs them);" \
       "skipping the Python tests" >&2
  exit 77
fi

# The package is built from a copy, so that the build leaves nothing in the
# source tree; the environment sees Debian's packages (pip, pytest) and gets
# only kolvarin installed into it.
venv=$work_dir/venv
copy=$work_dir/source
rm -rf "$copy"
mkdir -p "$work_dir"
cp -R "$source_dir" "$copy"
rm -rf "$copy/tests" "$copy/build" "$copy"/*.egg-info
"$python" -m venv --clear --system-site-packages --without-pip "$venv"
PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1 \
  "$venv/bin/python" -m pip install --quiet --no-build-isolation --no-index --no-deps "$copy"

# The tests run from the work folder: nothing but the installed package is
# importable as kolvarin, and nothing is written into the source tree.
cd "$work_dir"
export KOLVARIN_VENV=$venv
export PYTHONDONTWRITEBYTECODE=1
export KOLVARIN_MESSAGEBOX=
export XDG_CONFIG_DIRS=/nonexistent
export XDG_CONFIG_HOME=$work_dir/no-config
exec "$venv/bin/python" -m pytest -p no:cacheprovider -q "$source_dir/tests" "$@"
