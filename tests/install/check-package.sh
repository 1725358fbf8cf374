#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build folder as the README does (cpack -G DEB, here
# into a temporary folder) and runs Debian's lintian on it: any error or warning fails
# (info and pedantic tags may stay). Then looks at what a packager looks for by hand: the
# copyright file in the machine-readable format with a licence for every part, the
# changelog and the manual page compressed, the changelog naming this version.
# Exits 77 (skipped) where lintian or the Debian packaging tools are missing.
#
# Usage: check-package.sh BUILD_DIR PROJECT_VERSION
set -uo pipefail
build=$1
version=$2

for tool in lintian cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/setup-debian.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
debs=("$work"/out/tarnic_"$version"_*.deb)
if [ ! -f "${debs[0]}" ]; then
  ls "$work/out" >&2
  echo "FAIL: no tarnic_${version}_*.deb was made" >&2
  exit 1
fi
deb=${debs[0]}

# lintian warns that it runs as root (CI does); that line is no finding about the package.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
findings=$(grep -v '^running with root privileges is not recommended!$' "$work/lintian.log")
if [ "$lintian_status" != 0 ] || printf '%s\n' "$findings" | grep -q '^[EW]: '; then
  printf '%s\n' "$findings" >&2
  fail "lintian reports errors or warnings on ${deb##*/}"
fi

tree=$work/tree
dpkg-deb -x "$deb" "$tree"
doc=$tree/usr/share/doc/tarnic
copyright=$doc/copyright
if [ -s "$copyright" ]; then
  head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "the copyright file does not open with the machine-readable format's Format line"
  # Every licence a Files paragraph names has a paragraph of its own with its text.
  texts=$(awk 'BEGIN { RS = "" } /^License: / { split($0, line, "\n"); print substr(line[1], 10) }' "$copyright")
  named=$(awk 'BEGIN { RS = "" } /^Files: / { n = split($0, line, "\n")
    for (i = 1; i <= n; i++) if (line[i] ~ /^License: /) print substr(line[i], 10) }' "$copyright")
  [ -n "$named" ] || fail "the copyright file has no Files paragraph with a licence"
  while read -r licence; do
    [ -z "$licence" ] || grep -qxF "$licence" <<<"$texts" \
      || fail "the copyright file names $licence without its licence text"
  done <<<"$named"
  for part in '\*' 'packaging/icons/\*' 'packaging/com.example.tarnic.metainfo.xml'; do
    grep -q "^Files: $part\$" "$copyright" || fail "the copyright file has no Files paragraph for ${part//\\/}"
  done
else
  fail "usr/share/doc/tarnic/copyright is missing"
fi

if [ -s "$doc/changelog.gz" ]; then
  first=$(zcat "$doc/changelog.gz" | head -n1)
  [ "$first" = "tarnic ($version) unstable; urgency=medium" ] \
    || fail "the changelog's latest entry is '$first', not version $version"
else
  fail "usr/share/doc/tarnic/changelog.gz is missing"
fi

manpage=$tree/usr/share/man/man1/tarnic.1.gz
if [ -s "$manpage" ]; then
  zcat "$manpage" | grep -q '^\.TH TARNIC 1 ' || fail "the compressed manual page has no .TH TARNIC 1 line"
else
  fail "usr/share/man/man1/tarnic.1.gz is missing"
fi
[ -e "$tree/usr/share/man/man1/tarnic.1" ] && fail "the manual page is shipped uncompressed too"

if [ "$status" = 0 ]; then
  echo "lintian on ${deb##*/}: no error, no warning"
  [ -n "$findings" ] && printf '%s\n' "$findings"
  echo "copyright, changelog and manual page: all good"
fi
exit "$status"
