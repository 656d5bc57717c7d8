#!/bin/sh
# Stands in for lsblk: prints $FAKE_TOOL_DIR/lsblk.json.
echo "lsblk $*" >> "$FAKE_TOOL_DIR/calls.log"
cat "$FAKE_TOOL_DIR/lsblk.json"
