# Shared by .ci/run and its stages: install only what this machine lacks.
# apt-get update runs once per run, and only when something is missing.

export DEBIAN_FRONTEND=noninteractive

# Build folders live outside the source tree, one set per clone (so runs of two clones
# never share one), kept between runs so a second run builds only what changed.
if [[ -z "${VERDANIX_BUILD_ROOT:-}" ]]; then
  VERDANIX_BUILD_ROOT="${TMPDIR:-/tmp}/verdanix-ci-$(printf '%s' "$PWD" | cksum | cut -d' ' -f1)"
fi
export VERDANIX_BUILD_ROOT

# ensure_commands CMD:PACKAGE ...   installs PACKAGE when CMD is not on PATH
ensure_commands() {
  local missing=() pair
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
  done
  install_packages "${missing[@]}"
}

# ensure_packages PACKAGE ...       installs each Debian package not yet installed
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" == "install ok installed" ]] ||
      missing+=("$package")
  done
  install_packages "${missing[@]}"
}

install_packages() {
  (($#)) || return 0
  echo "Installing: $*"
  local as_root=()
  ((EUID == 0)) || as_root=(sudo -n)
  if [[ -z "${VERDANIX_APT_UPDATED:-}" ]]; then
    "${as_root[@]}" apt-get update -q
    export VERDANIX_APT_UPDATED=1
  fi
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "$@"
}

# ctest_skips LOG: how many tests CTest's output in LOG says were skipped.
ctest_skips() {
  grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$1" || true
}

# stage_skips LOG: the sum of the "skipped: N" lines a stage printed into LOG.
stage_skips() {
  awk '/^skipped: [0-9]+$/ { sum += $2 } END { print sum + 0 }' "$1"
}
