#!/bin/sh
# The configured man pages: every @VARIABLE@ filled in, no groff warning, and
# the sections a new user looks for. Usage: man_pages_test.sh BUILD_PACKAGING_DIR
set -eu
dir=$1
status=0
for page in orvane.1 orvane-send.1; do
  file=$dir/$page
  if grep -n '@[A-Za-z_]*@' "$file"; then
    echo "$page: a variable was not configured" >&2
    status=1
  fi
  warnings=$(groff -man -Tutf8 -ww -z "$file" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    status=1
  fi
done
for section in NAME SYNOPSIS DESCRIPTION PROTOCOL MQTT OPTIONS SIGNALS FILES EXAMPLES; do
  grep -q "^\.SH $section\$" "$dir/orvane.1" || { echo "orvane.1: no section $section" >&2; status=1; }
done
grep -q '8701' "$dir/orvane.1" || { echo "orvane.1: the default port is not named" >&2; status=1; }
grep -q 'SIGHUP' "$dir/orvane.1" || { echo "orvane.1: SIGHUP is not described" >&2; status=1; }
exit $status
