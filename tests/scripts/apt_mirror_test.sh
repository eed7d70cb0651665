#!/usr/bin/env bash
# The mirror bootstrap uses is read from the machine's own apt sources: fixture trees of
# sources files in both forms, with the entries a real machine carries around the one we want.
set -uo pipefail
TOOL="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0

expect() {
  local name="$1" want="$2" got rc
  got="$("$TOOL" "$WORK/$name" 2>"$WORK/$name.err")"; rc=$?
  if [ "$rc" != 0 ] || [ "$got" != "$want" ]; then
    echo "FAIL $name: got '$got' (exit $rc), want '$want'"; cat "$WORK/$name.err"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

mk() { mkdir -p "$(dirname "$WORK/$1")"; cat >"$WORK/$1"; }

# One-line form: comments, options with blanks and signed-by, security and updates entries first.
mk oneline/sources.list <<'SRC'
# main archive below
deb http://security.example.net/debian-security bookworm-security main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://mirror.example.org/debian/ bookworm main contrib  # site mirror
deb http://mirror.example.org/debian bookworm-updates main
SRC
expect oneline "http://mirror.example.org/debian main contrib"

# deb822 form: security stanza first, comments inside a stanza, Signed-By, two URIs.
mk deb822/sources.list.d/debian.sources <<'SRC'
Types: deb
URIs: http://security.example.net/debian-security
Suites: bookworm-security
Components: main

Types: deb
# snapshot kept for reference
URIs: http://proxy.example.com:3142/debian
  http://fallback.example.com/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
expect deb822 "http://proxy.example.com:3142/debian main non-free-firmware"

# Several files: deb-src only, a disabled stanza, a third-party suite, an ignored extension;
# the Debian entry lives in a later file.
mk several/sources.list <<'SRC'
deb-src http://src.example.org/debian bookworm main
SRC
mk several/sources.list.d/a-vendor.sources <<'SRC'
Types: deb
URIs: https://vendor.example.com/apt
Suites: nodistro
Components: main

Enabled: no
Types: deb
URIs: http://disabled.example.org/debian
Suites: bookworm
Components: main
SRC
mk several/sources.list.d/b-old.list.disabled <<'SRC'
deb http://old.example.org/debian bookworm main
SRC
mk several/sources.list.d/c-debian.list <<'SRC'
deb http://local.example.org/debian trixie main
SRC
expect several "http://local.example.org/debian main"

# Nothing usable: a clear failure naming what was read.
mk none/sources.list <<'SRC'
# deb http://commented.example.org/debian bookworm main
deb https://vendor.example.com/apt nodistro main
SRC
if out="$("$TOOL" "$WORK/none" 2>&1)"; then
  echo "FAIL none: expected a failure, got '$out'"; failures=$((failures + 1))
elif [[ "$out" != *"$WORK/none/sources.list"* ]]; then
  echo "FAIL none: message does not name the file read: $out"; failures=$((failures + 1))
else
  echo "ok   none"
fi

[ "$failures" = 0 ]
