#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make install` and `make uninstall`: cmake --install of a build tree under a prefix, DESTDIR
# honoured, and its exact undoing.
#
#   scripts/install.sh install BUILD PREFIX      [DESTDIR=/some/root]
#   scripts/install.sh uninstall BUILD PREFIX    [DESTDIR=/some/root]
#
# Installing keeps a record in BUILD/install-records/, one per DESTDIR and PREFIX: the files it
# installed and the folders it had to make. Uninstalling with the same DESTDIR and PREFIX removes
# those files, then those folders once they are empty, and nothing else. Into the live system (no
# DESTDIR) both refresh the desktop's menu, file-type and icon caches, so that no file type points
# at a removed menu entry.
set -euo pipefail

if [[ $# -ne 3 || ($1 != install && $1 != uninstall) || $3 != /* ]]; then
  echo "usage: scripts/install.sh install|uninstall BUILD ABSOLUTE-PREFIX" >&2
  exit 2
fi
action=$1 build=$2 prefix=${3%/}
dest=${DESTDIR:-}
dest=${dest%/}
target=$dest$prefix
record=$build/install-records/$(printf '%s' "$target" | tr '/' '_').txt

refresh_caches() {
  [[ -z $dest ]] || return 0
  if command -v update-desktop-database >/dev/null && [[ -d $prefix/share/applications ]]; then
    update-desktop-database -q "$prefix/share/applications" || true
  fi
  if command -v update-mime-database >/dev/null && [[ -d $prefix/share/mime ]]; then
    update-mime-database "$prefix/share/mime" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null && [[ -d $prefix/share/icons/hicolor ]]; then
    gtk-update-icon-cache -q -t -f "$prefix/share/icons/hicolor" || true
  fi
}

if [[ $action == install ]]; then
  # The folders the installation will make: those of a staged installation that are not there yet.
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
  made=()
  while IFS= read -r folder; do
    [[ -d $dest${folder#"$stage"} ]] || made+=("$dest${folder#"$stage"}")
  done < <(find "$stage" -mindepth 1 -type d)
  DESTDIR=$dest cmake --install "$build" --prefix "$prefix"
  mkdir -p "$(dirname "$record")"
  # Installed again at the same place: the earlier record's folders are still ours.
  {
    [[ -f $record ]] && cat "$record"
    awk -v dest="$dest" '{ print "file " dest $0 }' "$build/install_manifest.txt"  # its last line has no newline
    [[ ${#made[@]} -eq 0 ]] || printf 'folder %s\n' "${made[@]}"
  } | LC_ALL=C sort -u >"$record.new"
  mv "$record.new" "$record"
  refresh_caches
  exit 0
fi

if [[ ! -f $record ]]; then
  echo "uninstall: nothing installed from $build into $target" >&2
  exit 1
fi
sed -n 's/^file //p' "$record" | xargs -r -d '\n' rm -f --
refresh_caches
# Deepest first, and only when empty: a folder that holds anything else stays.
sed -n 's/^folder //p' "$record" | LC_ALL=C sort -r | xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
rm -f "$record"
echo "uninstall: removed what was installed from $build into $target"
