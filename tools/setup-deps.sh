#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quenby EM need (only what is
# missing, so a second run is quick).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev libxkbcommon-dev libicu-dev zlib1g-dev libfmt-dev fonts-ipafont-gothic xvfb xauth
  gnuplot-nox python3-numpy python3-pil clang-format libhdf5-dev libmatio-dev python3-h5py
  shared-mime-info libglib2.0-bin desktop-file-utils appstream)  # gnuplot, numpy and
  # PIL: the tests render the gnuplot scripts, read their pictures and load the .npy exports;
  # clang-format: CI checks the formatting;
  # HDF5 and matio: the HDF5 and MATLAB inputs (h5py writes the tests' HDF5 files); shared-mime-info,
  # gio, desktop-file-utils and appstream: the install's MIME types, desktop entry and metainfo
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
