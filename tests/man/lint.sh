#!/bin/sh
# Renders a manual page and fails on any warning groff gives; exits with 77
# (a skip) when groff is not installed.
command -v groff >/dev/null 2>&1 || {
  echo "groff is not installed (tools/ensure-deps --checks installs it)"
  exit 77
}
out=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$1" 2>&1)
[ -z "$out" ] || { echo "$out"; exit 1; }
