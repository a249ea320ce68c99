#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks use.
# Idempotent: asks apt only for what dpkg says is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  clang libclang-rt-14-dev clang-16 libclang-rt-16-dev
  libsdl2-dev libimgui-dev
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  libfmt-dev libspdlog-dev nlohmann-json3-dev
  libavformat-dev libavcodec-dev libavutil-dev
  libfftw3-dev libtbb-dev
  libsndfile1-dev libflac-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev
  zenity
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsoxr-dev libebur128-dev flac sox ffmpeg xvfb xauth x11-utils libxtst-dev xdotool xclip
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
