#!/usr/bin/env bash
# Writes examples/demo.arx with the panel itself: a short seed names the lines,
# units, formats and buttons; the panel loads it and, at its close, saves the whole
# configuration in its own form.
#   examples/make-demo.sh [path/to/orvane]
set -euo pipefail
cd "$(dirname "$0")"
orvane="${1:-../build/bin/orvane}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

item() { # item N KEY VALUE
  printf '      <ARX name="Item%s">\r\n        <NTP_TXT name="Key" value="%s"/>\r\n        <NTP_TXT name="Value" value="%s"/>\r\n      </ARX>\r\n' "$1" "$2" "$3"
}
grid() { # grid NAME then items on stdin
  printf '  <ARX name="%s">\r\n    <ARX name="Tabulon2X">\r\n' "$1"
  cat
  printf '    </ARX>\r\n  </ARX>\r\n'
}
tag() { # tag N COLOUR
  printf '  <ARX name="Numira%s">\r\n    <ARX name="Numira">\r\n      <NTP_INT name="TagColor" value="%s"/>\r\n    </ARX>\r\n  </ARX>\r\n' "$1" "$2"
}

{
  printf '<?xml version="1.0" encoding="iso-8859-1" standalone="yes"?>\r\n<ARX name="Orvane">\r\n'
  printf '  <NTP_TXT name="Title" value="Test stand 3"/>\r\n'
  printf '  <NTP_TXT name="WindowTitle" value="Orvane - test stand 3"/>\r\n'
  printf '  <NTP_INT name="NoOfLines" value="4"/>\r\n'
  printf '  <NTP_INT name="LineHeight" value="44"/>\r\n'
  printf '  <NTP_INT name="PosFirstCaption" value="6"/>\r\n'
  printf '  <NTP_INT name="MarginAboveTitle" value="8"/>\r\n'
  printf '  <NTP_INT name="MarginBelowTitle" value="6"/>\r\n'
  printf '  <NTP_INT name="PosValues" value="200"/>\r\n'
  printf '  <NTP_INT name="Width" value="560"/>\r\n'
  printf '  <NTP_INT name="Height" value="330"/>\r\n'
  printf '  <NTP_INT name="XPos" value="120"/>\r\n'
  printf '  <NTP_INT name="YPos" value="120"/>\r\n'
  printf '  <NTP_TXT name="TitleFontName" value="DejaVu Sans"/>\r\n'
  printf '  <NTP_INT name="TitleFontSize" value="20"/>\r\n'
  printf '  <NTP_INT name="TitleFontColor" value="8388608"/>\r\n'
  printf '  <NTP_TXT name="LinesFontName" value="DejaVu Sans"/>\r\n'
  printf '  <NTP_INT name="LinesFontSize" value="15"/>\r\n'
  printf '  <NTP_TXT name="ButtonFontName" value="DejaVu Sans"/>\r\n'
  printf '  <NTP_INT name="ButtonFontSize" value="10"/>\r\n'
  printf '  <NTP_INT name="PosFirstButton" value="12"/>\r\n'
  printf '  <NTP_INT name="ButtonSpacing" value="8"/>\r\n'
  printf '  <NTP_INT name="ButtonHeight" value="28"/>\r\n'
  printf '  <NTP_INT name="ButtonWidth" value="84"/>\r\n'
  printf '  <NTP_BOOL name="ConfirmClose" value="false"/>\r\n'
  printf '  <NTP_BOOL name="SendSetValueOKCmdResponse" value="true"/>\r\n'
  printf '  <NTP_BOOL name="SendUnknownCmdResponse" value="true"/>\r\n'
  { item 1 Speed 'km/h'; item 2 Torque Nm; item 3 Temperature '&#176;C'; item 4 Status ''; } | grid CaptionsTabulon
  { item 1 Speed '%6.1f'; item 2 Torque '%7.2f'; item 3 Temperature '%5.1f'; item 4 Status '%s'; } | grid FormatStringsTabulon
  { item 1 Start 'Start;Stand=3'; item 2 Stop 'Stop;Stand=3'; item 3 Reset 'Reset'; } | grid ButtonsTabulon
  tag 1 65280; tag 2 65280; tag 3 33023
  printf '</ARX>\r\n'
} > "$work/demo.arx"

QT_QPA_PLATFORM=offscreen "$orvane" "$work/demo.arx" &
pid=$!
sleep 2
kill -TERM "$pid"
wait "$pid"
cp "$work/demo.arx" demo.arx
echo "wrote examples/demo.arx"
