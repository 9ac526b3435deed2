#!/bin/sh
# Compiler launcher of the stub's sources: runs the compile command it is
# given, adding -fexceptions for a source that handles exceptions itself
# (the stub is built without them, which keeps the unwinder out of it; a
# source with try/catch cannot be compiled that way).
#
#   stub_compile.sh <compiler> <arguments...>
source=
prev=
for a in "$@"; do
  [ "$prev" = "-c" ] && source=$a
  prev=$a
done
if [ -n "$source" ] && grep -Eq '(^|[^A-Za-z0-9_])(try[[:space:]]*\{|catch[[:space:]]*\()' "$source"; then
  exec "$@" -fexceptions
fi
exec "$@"
