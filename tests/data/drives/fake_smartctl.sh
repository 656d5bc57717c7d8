#!/bin/sh
# Stands in for smartctl -H --json /dev/NAME: prints $FAKE_TOOL_DIR/smart_NAME.json and exits
# with the status in smart_NAME.status (0 when absent); a disk without a file cannot be opened.
echo "smartctl $*" >> "$FAKE_TOOL_DIR/calls.log"
for last in "$@"; do :; done
name=$(basename "$last")
file="$FAKE_TOOL_DIR/smart_$name.json"
if [ ! -f "$file" ]; then
  echo '{"smartctl": {"exit_status": 2}}'
  exit 2
fi
cat "$file"
[ -f "$FAKE_TOOL_DIR/smart_$name.status" ] && exit "$(cat "$FAKE_TOOL_DIR/smart_$name.status")"
exit 0
