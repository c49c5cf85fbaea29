#!/usr/bin/env bash
# Prints the time the packages stamp on what they hold, in seconds since 1970: SOURCE_DATE_EPOCH
# when it is set, else the time of the source's last commit, else (a source outside git) the
# date of the changelog's latest entry. The same source then gives the same packages.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
  echo "$SOURCE_DATE_EPOCH"
elif [[ $(git -C "$repo" rev-parse --show-toplevel 2>/dev/null) == "$repo" ]]; then
  git -C "$repo" log -1 --format=%ct
else
  stamp=$(sed -n 's/^ -- .*>  //p' "$repo/packaging/deb/changelog" | head -n1)
  [[ -n $stamp ]] || { echo "source-date-epoch.sh: no entry in packaging/deb/changelog" >&2; exit 1; }
  date -d "$stamp" +%s
fi
