#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks what a Linux desktop expects to find
# there: the executable and its page renderer, the desktop entry, the icons, the AppStream metadata and the manual
# page, each accepted by its validator. Then starts the installed program with a fresh home
# folder and hands it a page through videolink.txt in ~/.local/share/tarnic, where an
# installed copy looks for it (its own bin folder is not used, even when writable).
#
# Usage: check-install.sh BUILD_DIR PROJECT_VERSION
set -uo pipefail
build=$1
version=$2
id=com.example.tarnic

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi

exe=$prefix/bin/tarnic
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
manpage=$prefix/share/man/man1/tarnic.1.gz
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg

[ -x "$exe" ] || fail "bin/tarnic is missing or not executable"

# The page renderer, where the window looks for it, answers a request with a picture.
renderer=$prefix/libexec/tarnic/tarnic-pagerender
if [ -x "$renderer" ]; then
  answer=$(printf 'tarnic-page-request 1\nsize 60 200 15\nfont \nbase \npage 8\n<p>x</p>\nend\n' \
    | env -u DISPLAY "$renderer" 2>/dev/null | head -n 2 | tr '\n' ' ')
  case "$answer" in
    "tarnic-page-picture 1 size 60 "*) ;;
    *) fail "the page renderer does not answer with a picture: $answer" ;;
  esac
else
  fail "libexec/tarnic/tarnic-pagerender is missing or not executable"
fi
for f in "$desktop" "$metainfo" "$manpage" "$svg"; do
  [ -s "$f" ] || fail "${f#$prefix/} is missing or empty"
done
grep -q '<svg' "$svg" || fail "the scalable icon is not an SVG picture"

# Every PNG icon is a PNG of the size its folder names.
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -s "$png" ]; then
    fail "${png#$prefix/} is missing"
    continue
  fi
  magic=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$magic" = 89504e470d0a1a0a ] || fail "${png#$prefix/} is not a PNG file"
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "${png#$prefix/} is ${w}x${h}"
done

# The desktop entry: valid, starts the installed executable, names the installed icon.
if [ -s "$desktop" ]; then
  # Hints count too: the validator has nothing to say about a good entry.
  said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects the desktop entry"
  [ -z "$said" ] || fail "desktop-file-validate says: $said"
  value() { sed -n "s/^$1=//p" "$desktop"; }
  [ -x "$prefix/bin/$(value Exec | cut -d' ' -f1)" ] || fail "Exec does not name bin/tarnic"
  [ "$(value Icon)" = "$id" ] || fail "Icon is not $id"
  # One main category (AudioVideo, with Video under it), so menus list Tarnic once.
  [ "$(value Categories)" = "AudioVideo;Video;" ] || fail "Categories are $(value Categories)"
  [ -n "$(value 'Comment')" ] && [ -n "$(value 'Comment\[tr\]')" ] \
    || fail "the desktop entry needs an English and a Turkish comment"
fi

# The AppStream metadata: valid, points at the desktop entry, names this version.
if [ -s "$metainfo" ]; then
  # Pedantic remarks count too: nothing but the line that says it passed.
  said=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) \
    || fail "appstreamcli rejects the metainfo file: $said"
  [ "$(printf '%s\n' "$said" | grep -cv 'Validation was successful')" = 0 ] \
    || fail "appstreamcli says: $said"
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" \
    || fail "the metainfo file does not name the project's licence"
  grep -q "<id>$id</id>" "$metainfo" || fail "the component id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "the metainfo file does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" \
    || fail "the metainfo file has no release $version"
fi

# The manual page, compressed: formats without warnings where groff is there.
if [ -s "$manpage" ]; then
  page=$work/tarnic.1
  zcat "$manpage" >"$page" || fail "the manual page is not gzip-compressed"
  grep -q '^\.TH TARNIC 1 ' "$page" || fail "the manual page has no .TH TARNIC 1 line"
  grep -q "Tarnic $version" "$page" || fail "the manual page does not name version $version"
  if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
  fi
fi

# The installed program picks the hand-over file up from ~/.local/share/tarnic, never from
# its own (here writable) bin folder.
if [ -x "$exe" ]; then
  home=$work/home
  mkdir -p "$home/run" && chmod 700 "$home/run"
  data=$home/.local/share/tarnic
  page='<html><head><title>Kedim</title></head><body>
<PURL>http://www.youtube.com/watch?v=abc</PURL><VISERVER>youtube.com</VISERVER></body></html>'
  mkdir -p "$data"
  printf '%s\n' "$page" >"$prefix/bin/videolink.txt"
  printf '%s\n' "$page" >"$data/videolink.txt"
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM=offscreen http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 \
    "$exe" >"$work/tarnic.log" 2>&1 &
  pid=$!
  # The pick-up looks every 2 s.
  for _ in $(seq 100); do [ -e "$data/videolink.txt" ] || break; sleep 0.1; done
  [ -e "$data/videolink.txt" ] && fail "videolink.txt in ~/.local/share/tarnic was not picked up"
  [ -e "$prefix/bin/videolink.txt" ] || fail "the installed program took videolink.txt from its bin folder"
  kill -0 "$pid" 2>/dev/null || { fail "the installed program ended early"; cat "$work/tarnic.log" >&2; }
fi

[ "$status" = 0 ] && echo "install layout, validators and hand-over pick-up: all good"
exit "$status"
