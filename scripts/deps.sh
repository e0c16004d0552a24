# Sourced by the other scripts: installs the Debian packages the build and the tests need, if missing.
OLIX_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopencv-core-dev libssl-dev libpng-dev
  socat python3-numpy python3-nmea2 procps geographiclib-tools
)

olix_install_deps() {
  local missing=()
  for p in "${OLIX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

olix_jobs() {
  nproc 2>/dev/null || echo 2
}
