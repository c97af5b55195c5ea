#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence line in every source file: C++, shell and CMake scripts, the Makefiles, the udev
# rules, the desktop entry, the XML files (MIME types, metainfo, icon), the manual pages and the
# bash completion. Data (fuzz corpus, example images, screenshots) and the documentation are not
# source files; nor is .ci/.
#
#   scripts/spdx.sh [ROOT]          names the source files without the line; exit 1 when there are any
#   scripts/spdx.sh --add [ROOT]    adds the line where it is missing (after a #! line or an XML
#                                   declaration, else as the first line)
#
# The files are those git knows in ROOT (tracked, or new and not ignored); without git, every file
# outside build folders.
set -euo pipefail

ADD=0
if [[ ${1:-} == --add ]]; then
  ADD=1
  shift
fi
ROOT=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$ROOT"

# STYLE: the comment style of source file $1 (//, #, xml or roff), empty for any other file.
# LICENCE: the licence it carries: the AppStream metainfo is metadata under CC0, as AppStream asks;
# everything else is GPL-3.0-or-later.
classify() {
  STYLE=
  case $1 in
    .ci/* | fuzz/corpus/* | build/* | build-*/* | obj-*/*) ;;
    debian/rules) STYLE='#' ;;
    debian/*) ;;
    *.cpp | *.cc | *.h | *.hpp) STYLE=// ;;
    *.sh | *.bash | *.cmake | */CMakeLists.txt | CMakeLists.txt | Makefile | */Makefile | *.mk | *.rules | \
      *.desktop | *.py | */bash-completion/*) STYLE='#' ;;
    *.xml | *.xml.in | *.svg) STYLE=xml ;;
    */man/*.[1-9]) STYLE=roff ;;
  esac
  case $1 in
    *.metainfo.xml.in | *.metainfo.xml) LICENCE=CC0-1.0 ;;
    *) LICENCE=GPL-3.0-or-later ;;
  esac
}

list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -type f -not -path './.git/*' | sed 's|^\./||'
  fi
}

# The source files (one a line) whose first three lines lack their licence line.
without_line() {
  xargs -r -d '\n' awk 'FNR == 1 {
      if (file != "" && !ok) print file
      file = FILENAME; ok = 0
      want = "SPDX-License-Identifier: " (file ~ /metainfo\.xml(\.in)?$/ ? "CC0-1.0" : "GPL-3.0-or-later")
    }
    FNR <= 3 && index($0, want) { ok = 1 }
    END { if (file != "" && !ok) print file }'
}

sources=()
while IFS= read -r f; do
  classify "$f"
  [[ -n $STYLE && -s $f ]] && sources+=("$f")
done < <(list_files | LC_ALL=C sort)

mapfile -t missing < <(printf '%s\n' "${sources[@]}" | without_line)

if [[ $ADD == 1 ]]; then
  for f in "${missing[@]}"; do
    classify "$f"
    tag="SPDX-License-Identifier: $LICENCE"
    case $STYLE in
      //) line="// $tag" ;;
      '#') line="# $tag" ;;
      xml) line="<!-- $tag -->" ;;
      roff) line=".\\\" $tag" ;;
    esac
    first=$(head -n 1 "$f")
    tmp=$(mktemp "$f.XXXXXX")
    if [[ $first == '#!'* || $first == '<?xml'* ]]; then
      { printf '%s\n%s\n' "$first" "$line"; tail -n +2 "$f"; } >"$tmp"
    else
      { printf '%s\n' "$line"; cat "$f"; } >"$tmp"
    fi
    chmod --reference="$f" "$tmp"
    mv "$tmp" "$f"
    echo "spdx: added to $f"
  done
  exit 0
fi

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "spdx: ${#missing[@]} source files without 'SPDX-License-Identifier: <licence>' in their first three lines" \
    "(scripts/spdx.sh --add adds it):" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "spdx: ${#sources[@]} source files, each with its licence line"
