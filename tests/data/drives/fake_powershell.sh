#!/bin/sh
# Stands in for powershell: answers the disk, volume and partition queries from the files in
# $FAKE_TOOL_DIR (disks.json, volumes.json, partitions.json). A file <query>.fail makes that
# query exit with status 1, <query>.hang makes it hang.
case "$*" in
  *Get-PhysicalDisk*) query=disks ;;
  *Get-Volume*) query=volumes ;;
  *Get-Partition*) query=partitions ;;
  *) exit 3 ;;
esac
echo "$query" >> "$FAKE_TOOL_DIR/calls.log"
[ -f "$FAKE_TOOL_DIR/$query.fail" ] && exit 1
[ -f "$FAKE_TOOL_DIR/$query.hang" ] && sleep 30
cat "$FAKE_TOOL_DIR/$query.json"
