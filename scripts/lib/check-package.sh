#!/usr/bin/env bash
# Checks a built package the cheap way, without installing it:
#
#   bash scripts/lib/check-package.sh DEB
#
# - its files are exactly the package's layout: nothing of the updater, the update lists, the
#   tests or the sandbox (shared modules lib*.so beside the window program are allowed);
# - lintian finds no error and no warning (the package overrides none);
# - its desktop entry passes desktop-file-validate and its AppStream metadata
#   appstreamcli validate.
set -euo pipefail

if (($# != 1)) || [[ ! -f $1 ]]; then
  echo "usage: check-package.sh DEB (a package built by scripts/package)" >&2
  exit 2
fi
deb=$1
id=example.qorvane.Qorvane
failed=0

fail() {
  echo "check-package: $*" >&2
  failed=1
}

expected() {
  local size level
  echo ./etc/qorvane/Config.ini
  echo ./usr/bin/qorvane
  echo ./usr/bin/qvsearch
  echo ./usr/lib/qorvane/Qorvane
  echo "./usr/share/applications/$id.desktop"
  echo ./usr/share/doc/qorvane/changelog.gz
  echo ./usr/share/doc/qorvane/copyright
  for size in 48 64 128 256; do
    echo "./usr/share/icons/hicolor/${size}x$size/apps/$id.png"
  done
  echo ./usr/share/man/man1/qorvane.1.gz
  echo ./usr/share/man/man1/qvsearch.1.gz
  echo "./usr/share/metainfo/$id.metainfo.xml"
  echo ./usr/share/qorvane/Help.html
  for level in $(seq 0 20); do
    echo "./usr/share/qorvane/img/$level.jpg"
  done
  echo ./usr/share/qorvane/img/Search.gif
}

# Everything but directories, the path alone.
listed=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}' |
  grep -Ev '^\./usr/lib/qorvane/lib[^/]*\.so$' | sort)
if ! difference=$(diff <(expected | sort) <(echo "$listed")); then
  fail "the files differ from the layout (< missing, > not expected):"
  echo "$difference" >&2
fi
conffiles=$(dpkg-deb -I "$deb" conffiles)
if [[ $conffiles != /etc/qorvane/Config.ini ]]; then
  fail "the conffiles are not exactly /etc/qorvane/Config.ini: $conffiles"
fi

echo "lintian:"
if ! report=$(lintian --fail-on error,warning --display-info "$deb"); then
  echo "$report"
  fail "lintian found errors or warnings"
fi
echo "$report"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
echo "desktop-file-validate:"
if ! desktop-file-validate "$unpacked/usr/share/applications/$id.desktop"; then
  fail "the desktop entry does not validate"
fi
echo "appstreamcli validate:"
if ! appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$id.metainfo.xml"; then
  fail "the AppStream metadata does not validate"
fi

if ((failed)); then
  echo "check-package: $deb failed its checks" >&2
  exit 1
fi
echo "check-package: $deb passed its checks"
