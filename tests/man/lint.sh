#!/bin/sh
# Renders a manual page and fails on any warning groff gives.
out=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$1" 2>&1)
[ -z "$out" ] || { echo "$out"; exit 1; }
