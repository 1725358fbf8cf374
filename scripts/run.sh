#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine if needed, builds Tarnic and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNIC_BUILD_DIR:-$root/build}
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh"
exec "$build/src/tarnic"
